// The Windows installer as a user meets it: installed by msiexec without questions, each program
// started from the folder it was put in, then removed with nothing of it left.
#include <windows.h>

#include <shlobj.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "window_driver.h"

namespace zendra::test {
namespace {

// Runs the command line, waits for its end (answer, when given, runs meanwhile with the process
// id), and gives its exit code; 0xFFFFFFFF when it could not start.
DWORD RunCommand(std::string command, const std::function<void(DWORD)>& answer = nullptr) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return 0xFFFFFFFF;
    }
    if (answer) answer(process.dwProcessId);
    DWORD code = 0xFFFFFFFF;
    if (WaitForSingleObject(process.hProcess, 120000) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 99);
        ADD_FAILURE() << command << " did not end";
    }
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string KnownFolder(int csidl) {
    char path[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

TEST(Installer, InstallsIntoOneFolderStartsEachProgramFromThereAndRemovesEverything) {
    if (!HaveDisplay()) GTEST_SKIP() << "Wine has no display (tools/windows-tests.sh gives one)";
    const std::string msi = WinePath(ZENDRA_MSI);
    const std::string folder = KnownFolder(CSIDL_PROGRAM_FILES) + "\\Zendra CVS tools";
    // The entries of an installation for the machine; Wine's installer puts them in the user's
    // Start menu instead.
    const std::string menus[] = {KnownFolder(CSIDL_COMMON_PROGRAMS) + "\\Zendra CVS tools",
                                 KnownFolder(CSIDL_PROGRAMS) + "\\Zendra CVS tools"};
    std::vector<std::string> files = {"frontend.exe", "ZendraVAVUVI.dll", "zendra-cvs.exe"};
    std::vector<std::string> entries = {"CVS Source Control Settings.lnk"};
#ifdef ZENDRA_HAVE_WIZARD
    files.push_back("ZendraDUZozova.exe");
    entries.push_back("ZendraDUZozova.lnk");
#endif

    RunCommand("msiexec /x \"" + msi + "\" /qn");  // what an earlier run left
    ASSERT_EQ(RunCommand("msiexec /i \"" + msi + "\" /qn"), 0u);
    for (const std::string& file : files)
        EXPECT_TRUE(Exists(folder + "\\" + file)) << folder << "\\" << file;
    for (const std::string& entry : entries) {
        EXPECT_TRUE(Exists(menus[0] + "\\" + entry) || Exists(menus[1] + "\\" + entry)) << entry;
    }

    EXPECT_EQ(RunCommand("\"" + folder + "\\zendra-cvs.exe\" --version"), 0u);
    bool shown = false;
    EXPECT_EQ(RunCommand("\"" + folder + "\\frontend.exe\"",
                         [&](DWORD processId) {
                             HWND dialog = WaitForDialog("CVS Source Control Settings", processId);
                             shown = dialog != nullptr;
                             if (shown) PressButton(dialog, IDCANCEL);
                         }),
              0u);
    EXPECT_TRUE(shown);
#ifdef ZENDRA_HAVE_WIZARD
    // The wizard: its window comes up, and Exit answered Yes ends it.
    bool wizardShown = false;
    RunCommand("\"" + folder + "\\ZendraDUZozova.exe\"", [&](DWORD processId) {
        HWND wizard = WaitForDialog("ZendraDUZozova", processId);
        wizardShown = wizard != nullptr;
        if (!wizardShown) return;
        PressButton(wizard, 1002);
        if (HWND question = WaitForDialog("Request", processId, wizard))
            PressButton(question, IDYES);
    });
    EXPECT_TRUE(wizardShown);
#endif

    ASSERT_EQ(RunCommand("msiexec /x \"" + msi + "\" /qn"), 0u);
    EXPECT_FALSE(Exists(folder)) << folder;
    for (const std::string& menu : menus)
        EXPECT_FALSE(Exists(menu)) << menu;
}

}  // namespace
}  // namespace zendra::test
