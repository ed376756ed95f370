// How paths show in a log and on a terminal, and the text form of Root files.
#include <gtest/gtest.h>

#include "path_display.h"
#include "text_mode.h"

namespace zendra {
namespace {

TEST(PathDisplay, ShowsEveryPathOnOneLineAndNoTwoPathsAlike) {
    struct Case {
        std::string path, log, terminal;
    } cases[] = {
        {"/plain/path", "/plain/path", "/plain/path"},
        {"/back\\slash", "/back\\slash", "/back\\slash"},  // nothing to escape: as it is
        {"/caf\xC3\xA9/\xE2\x82\xAC", "/caf\xC3\xA9/\xE2\x82\xAC", "/caf\xC3\xA9/\xE2\x82\xAC"},
        {"/a\nb", "/a\\nb", "/a\\nb"},
        {"/a\rb\tc", "/a\\rb\\tc", "/a\\rb\\tc"},
        {"/bell\x07/del\x7F", "/bell\\x07/del\\x7F", "/bell\\x07/del\\x7F"},
        {"/x\\n\n", "/x\\\\n\\n", "/x\\\\n\\n"},  // a backslash doubles where escaping is on
        {"/jos\xE9", "/jos\\xE9", "/jos\xE9"},    // Latin-1: on a terminal, the bytes as they are
        {"/\xE9\\", "/\\xE9\\\\", "/\xE9\\"},
        {"/\xC3", "/\\xC3", "/\xC3"},                            // a sequence cut short
        {"/\xC0\xAF", "/\\xC0\\xAF", "/\xC0\xAF"},               // overlong
        {"/\xED\xA0\x80", "/\\xED\\xA0\\x80", "/\xED\xA0\x80"},  // a surrogate
        {"/\xF4\x90\x80\x80", "/\\xF4\\x90\\x80\\x80", "/\xF4\x90\x80\x80"},  // past U+10FFFF
        {"/\xF0\x9F\x98\x80", "/\xF0\x9F\x98\x80", "/\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShowPath(c.path), c.log) << c.path;
        EXPECT_EQ(ShowPath(c.path, PathDisplay::kTerminal), c.terminal) << c.path;
    }
}

TEST(TextMode, ReadingFoldsCrLfAndWritingExpandsLf) {
    struct Case {
        std::string raw, read;
    } reads[] = {
        {"", ""},         {"x", "x"},
        {"x\r\n", "x\n"}, {"x\r\r\n", "x\r\n"},
        {"x\r", "x\r"},   {"a\r\nb\r\n", "a\nb\n"},
    };
    for (const Case& c : reads)
        EXPECT_EQ(FromTextMode(c.raw), c.read) << c.raw;
    EXPECT_EQ(ToTextMode("a\nb\n"), "a\r\nb\r\n");
    EXPECT_EQ(ToTextMode("no line end"), "no line end");
}

}  // namespace
}  // namespace zendra
