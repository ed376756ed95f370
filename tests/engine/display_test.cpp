// How paths show in a log and on a terminal, the text form of Root files, names compared whatever
// their letter case, and the path rules of the platform.
#include <gtest/gtest.h>

#include <string_view>

#include "disk.h"
#include "no_case.h"
#include "path_display.h"
#include "text_mode.h"

namespace zendra {
namespace {

TEST(PathDisplay, ShowsEveryPathOnOneLineAndNoTwoPathsAlike) {
    struct Case {
        std::string path, log, terminal;
    } cases[] = {
        {"/plain/path", "/plain/path", "/plain/path"},
        {"/back\\slash", "/back\\\\slash", "/back\\\\slash"},  // a backslash always doubles
        {"/caf\xC3\xA9/\xE2\x82\xAC", "/caf\xC3\xA9/\xE2\x82\xAC", "/caf\xC3\xA9/\xE2\x82\xAC"},
        {"/a\nb", "/a\\nb", "/a\\nb"},
        {"/a\rb\tc", "/a\\rb\\tc", "/a\\rb\\tc"},
        {"/bell\x07/del\x7F", "/bell\\x07/del\\x7F", "/bell\\x07/del\\x7F"},
        {"/x\\n\n", "/x\\\\n\\n", "/x\\\\n\\n"},
        {"/jos\xE9", "/jos\\xE9", "/jos\xE9"},  // Latin-1: on a terminal, the bytes as they are
        {"/\xE9\\", "/\\xE9\\\\", "/\xE9\\\\"},
        {"/\xC3", "/\\xC3", "/\xC3"},                            // a sequence cut short
        {"/\xC0\xAF", "/\\xC0\\xAF", "/\xC0\xAF"},               // overlong
        {"/\xED\xA0\x80", "/\\xED\\xA0\\x80", "/\xED\xA0\x80"},  // a surrogate
        {"/\xF4\x90\x80\x80", "/\\xF4\\x90\\x80\\x80", "/\xF4\x90\x80\x80"},  // past U+10FFFF
        {"/\xF0\x9F\x98\x80", "/\xF0\x9F\x98\x80", "/\xF0\x9F\x98\x80"},
        // A C1 control (NEL) and the line separator break a line as a control does.
        {"/nel\xC2\x85", "/nel\\xC2\\x85", "/nel\\xC2\\x85"},
        {"/ls\xE2\x80\xA8", "/ls\\xE2\\x80\\xA8", "/ls\\xE2\\x80\\xA8"},
        {"/nbsp\xC2\xA0", "/nbsp\xC2\xA0", "/nbsp\xC2\xA0"},  // no control: as it is
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShowPath(c.path, PathDisplay::kLog, PathSystem::kPosix), c.log) << c.path;
        EXPECT_EQ(ShowPath(c.path, PathDisplay::kTerminal, PathSystem::kPosix), c.terminal)
            << c.path;
    }
}

TEST(PathDisplay, NamesThatDifferNeverShowAlike) {
    // Each pair showed alike while a backslash showed as itself in a path with nothing else to
    // escape.
    const std::pair<std::string, std::string> pairs[] = {
        {"/a\n", "/a\\n"}, {"/a\x01", "/a\\x01"}, {"/\xFF\xFE", "/\\xFF\\xFE"},
        {"/t\t", "/t\\t"}, {"/b\\\n", "/b\\\\n"}, {"/nel\xC2\x85", "/nel\\xC2\\x85"},
    };
    for (const auto& [a, b] : pairs) {
        for (const PathDisplay display : {PathDisplay::kLog, PathDisplay::kTerminal}) {
            EXPECT_NE(ShowPath(a, display, PathSystem::kPosix),
                      ShowPath(b, display, PathSystem::kPosix))
                << a << " and " << b;
        }
    }
}

TEST(PathDisplay, OnWindowsAPathShowsAsItIsInItsCodePage) {
    // There a backslash is the separator and no name holds one, and a byte past ASCII is a letter
    // of the ANSI code page ("\xE9" is an e acute in code page 1252), or part of one in a
    // double-byte code page, whose second byte can be a backslash's.
    struct Case {
        std::string path, shown;
    } cases[] = {
        {"C:\\Users\\Jos\xE9\\wc\\CVS\\Root", "C:\\Users\\Jos\xE9\\wc\\CVS\\Root"},
        {"C:\\\x95\\\\x", "C:\\\x95\\\\x"},  // a letter of code page 932 ending in 0x5C
        {"C:\\caf\xC3\xA9\x7F", "C:\\caf\xC3\xA9\x7F"},
        // Only a path typed by the user holds a control character: it stays on its line.
        {"C:\\a\nb\r\t\x01", "C:\\a\\nb\\r\\t\\x01"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShowPath(c.path, PathDisplay::kLog, PathSystem::kWindows), c.shown) << c.path;
        EXPECT_EQ(ShowPath(c.path, PathDisplay::kTerminal, PathSystem::kWindows), c.shown)
            << c.path;
    }
}

TEST(TextMode, ReadingFoldsCrLf) {
    struct Case {
        std::string raw, read;
    } reads[] = {
        {"", ""},         {"x", "x"},
        {"x\r\n", "x\n"}, {"x\r\r\n", "x\r\n"},
        {"x\r", "x\r"},   {"a\r\nb\r\n", "a\nb\n"},
    };
    for (const Case& c : reads)
        EXPECT_EQ(FromTextMode(c.raw), c.read) << c.raw;
}

TEST(NoCase, OnlyAsciiLettersFoldAndEveryOtherByteStaysAsItIs) {
    struct Case {
        std::string_view a, b;
        bool equal;
    } cases[] = {
        {"Root", "rOOT", true},
        {"CVS", "cvs", true},
        {"root", "roots", false},
        {"", "", true},
        {"[", "{", false},  // 0x20 apart, but no letters
        {"@", "`", false},
        {"\xC0", "\xE0", false},          // Latin-1 letters are bytes here
        {"\xC3\x80", "\xC3\xA0", false},  // and so are UTF-8 ones
    };
    for (const Case& c : cases)
        EXPECT_EQ(EqualNoCase(c.a, c.b), c.equal) << c.a << " " << c.b;
    EXPECT_TRUE(EndsWithNoCase("wc/Cvs/ROOT", "cvs/root"));
    EXPECT_FALSE(EndsWithNoCase("root", "cvs/root"));
    EXPECT_EQ(UpperCase("Repository\xE9{"), "REPOSITORY\xE9{");
    EXPECT_EQ(Capitalized("root"), "Root");
    EXPECT_EQ(Capitalized("\xE9t\xE9"), "\xE9t\xE9");
    EXPECT_EQ(Capitalized(""), "");
}

TEST(PathRules, ADriveIsAnAsciiLetterAColonAndASeparatorWherePathsHaveDrives) {
    struct Case {
        std::string_view path;
        bool drive;  // where paths have drives
    } cases[] = {
        {"C:\\cvs", true}, {"c:/cvs", true},   {"Z:\\", true},  {"C:cvs", false}, {"C:", false},
        {"1:/cvs", false}, {"\xC9:/x", false}, {"/cvs", false}, {"CC:/x", false}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartsWithDrive(c.path), kDrivePaths && c.drive) << c.path;
    EXPECT_TRUE(IsSeparator('/'));
    EXPECT_EQ(IsSeparator('\\'), kDrivePaths);
    EXPECT_FALSE(IsSeparator(':'));
}

}  // namespace
}  // namespace zendra
