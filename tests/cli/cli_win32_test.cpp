// zendra-cvs.exe as a user runs it on Windows: the built program, found beside this test's own,
// started as a child process on real trees, its standard output and error read through pipes.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string_view>
#include <thread>

#include "cvsroot_texts.h"
#include "test.h"

namespace zendra::test {
namespace {

const std::string kOld = ":pserver:anon@old.example.org:/cvs";
const std::string kNew = ":ext:me@new.example.org:/srv/cvs";
const std::string kOther = ":local:/elsewhere";

// text with each line feed written as CR LF, as the console's text mode writes it.
std::string WithCrLf(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

struct Result {
    DWORD status = 0;
    std::string out, err;
};

std::string ProgramPath() {
    char self[MAX_PATH];
    const std::string path(self, GetModuleFileNameA(nullptr, self, MAX_PATH));
    return path.substr(0, path.rfind('\\') + 1) + "zendra-cvs.exe";
}

// An argument quoted as the C runtime splits a command line.
std::string Quoted(const std::string& argument) {
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

std::string ReadAll(HANDLE pipe) {
    std::string bytes;
    char chunk[4096];
    DWORD got = 0;
    while (::ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) && got > 0)
        bytes.append(chunk, got);
    return bytes;
}

std::wstring WideOf(const std::string& text, UINT codePage) {
    const int size =
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(std::max(size, 0)), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// Runs zendra-cvs with these arguments (UTF-8, so that they may hold any character) in workDir,
// standard input empty, to its end.
Result RunProgram(const std::vector<std::string>& arguments, const std::string& workDir) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE outRead, outWrite, errRead, errWrite;
    if (!CreatePipe(&outRead, &outWrite, &inherited, 0) ||
        !CreatePipe(&errRead, &errWrite, &inherited, 0))
        throw std::runtime_error("CreatePipe failed");
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                             OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    const std::string program = ProgramPath();
    std::string line = Quoted(program);  // in ASCII: the build's folder
    for (const std::string& argument : arguments)
        line += " " + Quoted(argument);
    PROCESS_INFORMATION process{};
    std::wstring wideLine = WideOf(line, CP_UTF8);
    const bool started =
        CreateProcessW(WideOf(program, CP_ACP).c_str(), wideLine.data(), nullptr, nullptr, TRUE, 0,
                       nullptr, WideOf(workDir, CP_ACP).c_str(), &startup, &process);
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    CloseHandle(nul);
    Result result;
    if (started) {
        std::thread errors([&] { result.err = ReadAll(errRead); });
        result.out = ReadAll(outRead);
        errors.join();
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &result.status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(outRead);
    CloseHandle(errRead);
    if (!started) throw std::runtime_error("cannot start " + program);
    return result;
}

// The lines of a program's text output, which end in CR LF (the C runtime's text mode); a line
// feed without its CR, or a CR doubled, is kept in its line, so that it shows.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// The lines for files, sorted (the walk lists each folder in the file system's order), then
// the rest as it is.
std::vector<std::string> Report(const std::string& out) {
    std::vector<std::string> lines = Lines(out);
    const auto summary = std::find(lines.begin(), lines.end(), "Finished.");
    std::sort(lines.begin(), summary);
    return lines;
}

class CliWin32Test : public ::testing::Test {
protected:
    // wc: a working copy whose own root is kOld, with one Root in CR LF, one of another
    // repository, and two temporary files.
    void MakeWorkingCopy() {
        RemoveTree(dir / "wc");
        WriteFile(dir / "wc/CVS/Root", kOld + "\n");
        WriteFile(dir / "wc/CVS/Entries", "/main.c/1.2///\n");
        WriteFile(dir / "wc/a/CVS/Root", kOld + "\r\n");
        WriteFile(dir / "wc/b/CVS/Root", kOther + "\n");
        WriteFile(dir / "wc/.#.main.c.1.2", "x");
        WriteFile(dir / "wc/a/.#.x", "x");
    }

    TempDir dir;
};

TEST_F(CliWin32Test, EachCommandPrintsItsLinesAndExitsWithItsStatus) {
    const std::vector<std::string> changed = {"Modified: wc\\CVS\\Root",
                                              "Modified: wc\\a\\CVS\\Root",
                                              "Finished.",
                                              "2 files processed",
                                              "1 files skipped",
                                              "0 errors"};
    const std::vector<std::string> cleaned = {"Deleted: wc\\.#.main.c.1.2", "Deleted: wc\\a\\.#.x",
                                              "Finished.", "2 files deleted", "0 errors"};
    auto dry = [](std::vector<std::string> lines) {
        lines.emplace_back("Dry run: nothing was changed.");
        return lines;
    };
    struct Case {
        std::vector<std::string> arguments;
        std::function<void(const TempDir&)> before;  // done to the working copy first
        DWORD status;
        std::vector<std::string> out;
        std::string err;
        bool rootsChanged, mainLeft, aLeft;  // the Root files, wc\.#.main.c.1.2, wc\a\.#.x
    } cases[] = {
        {{"set-root", kNew, "wc"}, nullptr, 0, changed, "", true, true, true},
        {{"set-root", "-n", kNew, "wc\\"}, nullptr, 0, dry(changed), "", false, true, true},
        {{"clean", "wc"}, nullptr, 0, cleaned, "", false, false, false},
        {{"clean", "--dry-run", "wc"}, nullptr, 0, dry(cleaned), "", false, true, true},
        {{"root", "wc"}, nullptr, 0, {kOld}, "", false, true, true},
        {{"clean", "wc"},
         [](const TempDir& d) { MakeReadOnly(d / "wc/.#.main.c.1.2"); },
         1,
         {"Deleted: wc\\a\\.#.x", "Error: wc\\.#.main.c.1.2: File is read-only", "Finished.",
          "1 files deleted", "1 errors"},
         "",
         false,
         true,
         false},
        {{"clean", "nowhere"},
         nullptr,
         2,
         {},
         "zendra-cvs: You specifiy not existing folder, please change it:\r\nnowhere\r\n",
         false,
         true,
         true},
        {{"set-root", " ", "wc"},
         nullptr,
         2,
         {},
         "zendra-cvs: You must define new CVSROOT\r\n",
         false,
         true,
         true},
        {{"set-root", "foo bar", "wc"},
         nullptr,
         2,
         {},
         "zendra-cvs: NEWROOT cannot be used by cvs: the repository path is not "
         "absolute\r\n" +
             WithCrLf(texts::CvsRootForms()),
         false,
         true,
         true},
        // The Root file looked for, as it is on the disk as far as it is there, the rest as CVS
        // writes it.
        {{"root", "plain"},
         [](const TempDir& d) { MakeDirs(d / "plain/cvs"); },
         2,
         {},
         "zendra-cvs: You specify folder not managed by CVS:\r\nplain\\cvs\\Root\r\n",
         false,
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        MakeWorkingCopy();
        if (c.before) c.before(dir);
        const std::string before = TreeState(dir / "wc");

        const Result run = RunProgram(c.arguments, dir.path());

        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(Report(run.out), c.out) << run.out;
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(ReadFile(dir / "wc/CVS/Root"), c.rootsChanged ? kNew : kOld + "\n");
        EXPECT_EQ(ReadFile(dir / "wc/a/CVS/Root"), c.rootsChanged ? kNew : kOld + "\r\n");
        EXPECT_EQ(ReadFile(dir / "wc/b/CVS/Root"), kOther + "\n");
        EXPECT_EQ(Exists(dir / "wc/.#.main.c.1.2"), c.mainLeft);
        EXPECT_EQ(Exists(dir / "wc/a/.#.x"), c.aLeft);
        if (!c.rootsChanged && c.mainLeft && c.aLeft) {
            EXPECT_EQ(TreeState(dir / "wc"), before);
        }
    }
}

TEST_F(CliWin32Test, ARootOnADriveIsACvsroot) {
    for (const std::string root : {"C:\\cvs\\repo", ":local:D:/cvs"}) {
        SCOPED_TRACE(root);
        MakeWorkingCopy();
        const Result run = RunProgram({"set-root", "-q", root, "wc"}, dir.path());
        EXPECT_EQ(run.status, 0u) << run.err;
        EXPECT_EQ(ReadFile(dir / "wc/CVS/Root"), root);
        EXPECT_EQ(ReadFile(dir / "wc/a/CVS/Root"), root);
    }
}

TEST_F(CliWin32Test, TheLogIsWrittenByteForByte) {
    MakeWorkingCopy();
    const Result run = RunProgram({"clean", "-q", "--log", "run.log", "wc"}, dir.path());
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(run.out, "");
    const std::string log = ReadFile(dir / "run.log");
    // Its lines end in one CR LF, as the wizard's log pane holds them: none gained a CR.
    EXPECT_EQ(log.find("\r\r"), std::string::npos) << log;
    EXPECT_EQ(
        log.rfind("Starting deleting of temporary files:\r\n\r\nExamining folder:\twc\r\n", 0), 0u)
        << log;
    EXPECT_NE(log.find("\tDeleted:\twc\\a\\.#.x\r\n"), std::string::npos) << log;
    const std::string summary = "\r\nFinished.\r\n\t2 files deleted\r\n\t0 errors";
    EXPECT_EQ(log.substr(log.size() - std::min(log.size(), summary.size())), summary);
}

// The path of relative, a path in UTF-8 below dir, as the wide functions take it whatever its
// names and length.
std::wstring Below(const TempDir& dir, const std::string& relative) {
    std::string path = relative;
    std::replace(path.begin(), path.end(), '/', '\\');
    return L"\\\\?\\" + WideOf(dir.path(), CP_ACP) + L"\\" + WideOf(path, CP_UTF8);
}

// Makes the folder relative below dir, and the folders above it.
void MakeFolders(const TempDir& dir, const std::string& relative) {
    for (size_t at = relative.find('/');; at = relative.find('/', at + 1)) {
        const std::wstring folder = Below(dir, relative.substr(0, at));
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) ||
                    GetLastError() == ERROR_ALREADY_EXISTS)
            << relative.substr(0, at) << ": " << GetLastError();
        if (at == std::string::npos) return;
    }
}

void WriteBelow(const TempDir& dir, const std::string& relative, const std::string& bytes) {
    MakeFolders(dir, relative.substr(0, relative.rfind('/')));
    HANDLE file = CreateFileW(Below(dir, relative).c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << relative << ": " << GetLastError();
    DWORD put = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(file);
}

std::string ReadBelow(const TempDir& dir, const std::string& relative) {
    HANDLE file = CreateFileW(Below(dir, relative).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<none>";
    const std::string bytes = ReadAll(file);
    CloseHandle(file);
    return bytes;
}

bool ExistsBelow(const TempDir& dir, const std::string& relative) {
    return GetFileAttributesW(Below(dir, relative).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The relative path with '\' between its names, as the program shows it.
std::string Shown(std::string relative) {
    std::replace(relative.begin(), relative.end(), '/', '\\');
    return relative;
}

// Names in Cyrillic, Japanese and with an emoji, none of which the code page 1252 holds: the
// program names each (its manifest gives it UTF-8 for the -A functions), both operations, and
// shows them as they are on standard output and in its log.
TEST_F(CliWin32Test, NamesInAnyScriptAreWalkedAndShownAsTheyAre) {
    const std::vector<std::string> roots = {"wc/CVS/Root", "wc/Проект/CVS/Root",
                                            "wc/日本/😀 emoji/CVS/Root"};
    const std::vector<std::string> temporaries = {"wc/Проект/.#.файл.c.1.2", "wc/日本/.#.日本.1.1",
                                                  "wc/日本/😀 emoji/.#.😀"};
    for (const std::string& root : roots)
        WriteBelow(dir, root, kOld + "\n");
    for (const std::string& temporary : temporaries)
        WriteBelow(dir, temporary, "x");
    WriteBelow(dir, "wc/Проект/keep.c", "x");

    Result run = RunProgram({"set-root", "--log", "set-root.log", kNew, "wc"}, dir.path());
    EXPECT_EQ(run.status, 0u) << run.out << run.err;
    std::vector<std::string> expected;
    for (const std::string& root : roots)
        expected.push_back("Modified: " + Shown(root));
    std::sort(expected.begin(), expected.end());
    for (const char* line : {"Finished.", "3 files processed", "0 files skipped", "0 errors"})
        expected.emplace_back(line);
    EXPECT_EQ(Report(run.out), expected) << run.out;
    EXPECT_EQ(run.err, "");
    for (const std::string& root : roots)
        EXPECT_EQ(ReadBelow(dir, root), kNew) << root;
    const std::string setRootLog = ReadFile(dir / "set-root.log");
    EXPECT_NE(setRootLog.find("Examining folder:\twc\\日本\\😀 emoji\r\n"), std::string::npos)
        << setRootLog;
    EXPECT_NE(setRootLog.find("\tModified:\twc\\Проект\\CVS\\Root\r\n"), std::string::npos)
        << setRootLog;

    run = RunProgram({"clean", "--log", "clean.log", "wc"}, dir.path());
    EXPECT_EQ(run.status, 0u) << run.out << run.err;
    expected.clear();
    for (const std::string& temporary : temporaries)
        expected.push_back("Deleted: " + Shown(temporary));
    std::sort(expected.begin(), expected.end());
    for (const char* line : {"Finished.", "3 files deleted", "0 errors"})
        expected.emplace_back(line);
    EXPECT_EQ(Report(run.out), expected) << run.out;
    for (const std::string& temporary : temporaries)
        EXPECT_FALSE(ExistsBelow(dir, temporary)) << temporary;
    EXPECT_TRUE(ExistsBelow(dir, "wc/Проект/keep.c"));
    const std::string cleanLog = ReadFile(dir / "clean.log");
    EXPECT_NE(cleanLog.find("\tDeleted:\twc\\Проект\\.#.файл.c.1.2\r\n"), std::string::npos)
        << cleanLog;

    // The folder named on the command line may hold them too.
    run = RunProgram({"root", "wc/日本/😀 emoji"}, dir.path());
    EXPECT_EQ(run.status, 0u) << run.err;
    EXPECT_EQ(run.out, kNew + "\r\n");
}

// A tree 600 characters deep and more: the walk goes past MAX_PATH, both operations, and acts
// on what lies there.
TEST_F(CliWin32Test, BothOperationsGoPastMaxPath) {
    std::string deep = "wc";
    while (deep.size() < 600)
        deep += "/" + std::string(48, char('a' + deep.size() % 26));
    WriteBelow(dir, "wc/CVS/Root", kOld + "\n");
    WriteBelow(dir, deep + "/CVS/Root", kOld + "\n");
    WriteBelow(dir, deep + "/.#.deep.c.1.2", "x");
    WriteBelow(dir, deep.substr(0, 300) + "/.#.half.c.1.1", "x");

    Result run = RunProgram({"set-root", kNew, "wc"}, dir.path());
    EXPECT_EQ(run.status, 0u) << run.out << run.err;
    std::vector<std::string> expected = {"Modified: " + Shown("wc/CVS/Root"),
                                         "Modified: " + Shown(deep + "/CVS/Root")};
    std::sort(expected.begin(), expected.end());
    for (const char* line : {"Finished.", "2 files processed", "0 files skipped", "0 errors"})
        expected.emplace_back(line);
    EXPECT_EQ(Report(run.out), expected) << run.out;
    EXPECT_EQ(ReadBelow(dir, deep + "/CVS/Root"), kNew);

    run = RunProgram({"clean", "wc"}, dir.path());
    EXPECT_EQ(run.status, 0u) << run.out << run.err;
    expected = {"Deleted: " + Shown(deep.substr(0, 300) + "/.#.half.c.1.1"),
                "Deleted: " + Shown(deep + "/.#.deep.c.1.2")};
    std::sort(expected.begin(), expected.end());
    for (const char* line : {"Finished.", "2 files deleted", "0 errors"})
        expected.emplace_back(line);
    EXPECT_EQ(Report(run.out), expected) << run.out;
    EXPECT_FALSE(ExistsBelow(dir, deep + "/.#.deep.c.1.2"));
    EXPECT_TRUE(ExistsBelow(dir, deep + "/CVS/Root"));
}

// A new root longer than the wizard's edit takes (999 characters) is refused, never cut.
TEST_F(CliWin32Test, ANewRootLongerThan999CharactersIsRefused) {
    MakeWorkingCopy();
    const std::string prefix = ":pserver:me@host.example.org:/";
    const std::string longest = prefix + std::string(999 - prefix.size(), 'r');
    const std::string tooLong = longest + "r";
    Result run = RunProgram({"set-root", "-q", tooLong, "wc"}, dir.path());
    EXPECT_EQ(run.status, 2u) << run.err;
    EXPECT_EQ(run.err, "zendra-cvs: NEWROOT is longer than 999 characters\r\n");
    EXPECT_EQ(ReadFile(dir / "wc/CVS/Root"), kOld + "\n");
    run = RunProgram({"set-root", "-q", longest, "wc"}, dir.path());
    EXPECT_EQ(run.status, 0u) << run.err;
    EXPECT_EQ(ReadFile(dir / "wc/CVS/Root"), longest);
}

// The same tree walked by 1, 16 and 64 threads, both operations as dry runs: every thread count
// tells the same lines (sorted, as folders are listed in the file system's order) and the same
// counts, and changes nothing.
TEST_F(CliWin32Test, ManyThreadsTellWhatOneTells) {
    // A few hundred folders, four levels deep, a Root and a temporary file in many of them.
    for (int a = 0; a < 6; ++a) {
        for (int b = 0; b < 6; ++b) {
            for (int c = 0; c < 8; ++c) {
                const std::string folder = "wc/a" + std::to_string(a) + "/b" + std::to_string(b) +
                                           "/c" + std::to_string(c);
                WriteBelow(dir, folder + "/CVS/Root", (c % 3 == 0 ? kOther : kOld) + "\n");
                if ((a + b + c) % 2 == 0) WriteBelow(dir, folder + "/d/.#.t.c.1.1", "x");
                if (c == 0) {
                    WriteBelow(dir,
                               "wc/a" + std::to_string(a) + "/b" + std::to_string(b) + "/CVS/Root",
                               kOld + "\n");
                }
            }
        }
    }
    WriteBelow(dir, "wc/CVS/Root", kOld + "\n");
    const std::string before = TreeState(dir / "wc");
    for (const char* command : {"set-root", "clean"}) {
        std::vector<std::string> arguments = {command, "-n", "-j", "1"};
        if (std::string(command) == "set-root") arguments.push_back(kNew);
        arguments.emplace_back("wc");
        const Result one = RunProgram(arguments, dir.path());
        ASSERT_EQ(one.status, 0u) << one.err;
        const std::vector<std::string> report = Report(one.out);
        ASSERT_GT(report.size(), 100u) << one.out;
        for (const char* jobs : {"16", "64"}) {
            SCOPED_TRACE(std::string(command) + " -j " + jobs);
            arguments[3] = jobs;
            const Result many = RunProgram(arguments, dir.path());
            EXPECT_EQ(many.status, 0u) << many.err;
            EXPECT_EQ(many.err, one.err);
            EXPECT_EQ(Report(many.out), report);
        }
    }
    EXPECT_EQ(TreeState(dir / "wc"), before);
}

TEST_F(CliWin32Test, UsageErrorsExitWithTwo) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{}, {"frobnicate"}, {"clean", "-q", "-v", "wc"}}) {
        const Result run = RunProgram(arguments, dir.path());
        EXPECT_EQ(run.status, 2u) << run.err;
        EXPECT_NE(run.err.find("Run 'zendra-cvs --help' for more information."), std::string::npos)
            << run.err;
    }
}

}  // namespace
}  // namespace zendra::test
