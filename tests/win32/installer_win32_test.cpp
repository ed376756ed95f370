// The Windows installer as a user meets it: installed by msiexec without questions, each program
// started from the folder it was put in, zendra-cvs from the PATH in a fresh command prompt, the
// wizard from Explorer's verb on a folder; a later version over it, an earlier one refused; then
// removed with nothing of it left.
#include <windows.h>

#include <shlobj.h>
#include <userenv.h>

#include <gtest/gtest.h>

#include <cstring>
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

// A string value of HKEY_LOCAL_MACHINE (name empty: the key's default value); nullopt-like
// "<none>" when the key or the value is not there.
std::string MachineValue(const std::string& key, const std::string& name = "") {
    char value[4096] = {};
    DWORD size = sizeof value - 1;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, key.c_str(), name.empty() ? nullptr : name.c_str(),
                     RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, value,
                     &size) != ERROR_SUCCESS) {
        return "<none>";
    }
    return value;
}

bool MachineKeyExists(const std::string& key) {
    HKEY opened;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

const char kSystemEnvironment[] =
    "System\\CurrentControlSet\\Control\\Session Manager\\Environment";
const char kVerb[] = "Software\\Classes\\Directory\\shell\\ZendraCvsTools";
const char kUninstall[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// The entries of the uninstall list named "Zendra CVS tools": their DisplayVersion each.
std::vector<std::string> UninstallEntries() {
    std::vector<std::string> versions;
    HKEY list;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstall, 0, KEY_READ, &list) != ERROR_SUCCESS)
        return versions;
    char name[256];
    DWORD size = sizeof name;
    for (DWORD i = 0;
         RegEnumKeyExA(list, i, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++i, size = sizeof name) {
        const std::string key = std::string(kUninstall) + "\\" + name;
        if (MachineValue(key, "DisplayName") == "Zendra CVS tools")
            versions.push_back(MachineValue(key, "DisplayVersion"));
    }
    RegCloseKey(list);
    return versions;
}

// Runs the command line with the environment a new logon gets (the system's and the user's
// variables as the registry holds them now, as Explorer gives a command prompt started after the
// installation), and gives what it wrote to its standard output and error.
std::string OutputInFreshEnvironment(std::string command) {
    void* environment = nullptr;
    if (!CreateEnvironmentBlock(&environment, nullptr, FALSE)) return "<no environment>";
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    CreatePipe(&readEnd, &writeEnd, &inherit, 0);
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process = {};
    std::string output;
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                       environment, nullptr, &startup, &process)) {
        CloseHandle(writeEnd);
        char buffer[4096];
        DWORD got;
        while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
            output.append(buffer, got);
        WaitForSingleObject(process.hProcess, 60000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        CloseHandle(writeEnd);
        output = "<could not start>";
    }
    CloseHandle(readEnd);
    DestroyEnvironmentBlock(environment);
    return output;
}

// The machine a PE file is built for (IMAGE_FILE_MACHINE_...); 0 when it cannot be read.
WORD MachineOf(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    char header[4096] = {};
    DWORD got = 0;
    ReadFile(file, header, sizeof header, &got, nullptr);
    CloseHandle(file);
    LONG at = 0;
    std::memcpy(&at, header + 0x3C, sizeof at);
    if (at <= 0 || DWORD(at) + 6 > got || std::memcmp(header + at, "PE\0\0", 4) != 0) return 0;
    WORD machine = 0;
    std::memcpy(&machine, header + at + 4, sizeof machine);
    return machine;
}

// How many times the list of folders, separated by ";", holds folder (with or without its last
// "\\").
int Occurrences(const std::string& list, std::string folder) {
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    int found = 0;
    for (size_t start = 0;;) {
        const size_t end = list.find(';', start);
        std::string entry = list.substr(start, end - start);
        if (!entry.empty() && entry.back() == '\\') entry.pop_back();
        if (lstrcmpiA(entry.c_str(), folder.c_str()) == 0) ++found;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return found;
}

bool ListHolds(const std::string& list, const std::string& folder) {
    return Occurrences(list, folder) > 0;
}

// Exit the wizard of that process through "Exit" and "Quit CVS tools?" answered Yes.
void ExitWizard(HWND wizard, DWORD processId) {
    PressButton(wizard, 1002);
    if (HWND question = WaitForDialog("Request", processId, wizard)) PressButton(question, IDYES);
}

TEST(Installer, InstallsIntoOneFolderStartsEachProgramFromThereAndRemovesEverything) {
    if (!HaveDisplay()) GTEST_SKIP() << "Wine has no display (tools/windows-tests.sh gives one)";
    const std::string msi = WinePath(ZENDRA_MSI);
    const std::string folder = KnownFolder(CSIDL_PROGRAM_FILES) + "\\Zendra CVS tools";
    // The entries of an installation for the machine; Wine's installer puts them in the user's
    // Start menu instead.
    const std::string menus[] = {KnownFolder(CSIDL_COMMON_PROGRAMS) + "\\Zendra CVS tools",
                                 KnownFolder(CSIDL_PROGRAMS) + "\\Zendra CVS tools"};
    std::vector<std::string> files = {"frontend.exe", "ZendraVAVUVI.dll", "zendra-cvs.exe",
                                      "zendra-cvs.txt"};
    const std::string folder32 = KnownFolder(CSIDL_PROGRAM_FILESX86) + "\\Zendra CVS tools";
    const std::string pathBefore = MachineValue(kSystemEnvironment, "Path");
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

    // The folder on the system's PATH: zendra-cvs by its name alone in a command prompt started
    // after the installation, whose help names Windows' keys and the manual installed beside it.
    EXPECT_TRUE(ListHolds(MachineValue(kSystemEnvironment, "Path"), folder))
        << MachineValue(kSystemEnvironment, "Path");
    const std::string help = OutputInFreshEnvironment("cmd /c \"zendra-cvs --help\"");
    EXPECT_NE(help.find("130 stopped by Ctrl+C or Ctrl+Break"), std::string::npos) << help;
    EXPECT_NE(help.find("See " + folder + "\\zendra-cvs.txt for the whole story."),
              std::string::npos)
        << help;
    EXPECT_EQ(help.find("SIGTERM"), std::string::npos) << help;
    EXPECT_EQ(help.find("zendra-cvs(1)"), std::string::npos) << help;
    const std::string runHelp = OutputInFreshEnvironment("cmd /c \"zendra-cvs clean --help\"");
    EXPECT_NE(runHelp.find("Ctrl+C or Ctrl+Break stops the run"), std::string::npos) << runHelp;
    HANDLE manual = CreateFileA((folder + "\\zendra-cvs.txt").c_str(), GENERIC_READ,
                                FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    char start[256] = {};
    DWORD got = 0;
    ReadFile(manual, start, sizeof start - 1, &got, nullptr);
    CloseHandle(manual);
    EXPECT_EQ(std::string(start).rfind("ZENDRA-CVS(1)", 0), 0u) << start;
    EXPECT_NE(std::string(start).find("\r\n"), std::string::npos);  // for Notepad

    // The 64-bit plug-in in the program folder; the 32-bit one for 32-bit hosts in the 32-bit
    // Program Files.
    EXPECT_EQ(MachineOf(folder + "\\ZendraVAVUVI.dll"), IMAGE_FILE_MACHINE_AMD64) << folder;
#ifdef ZENDRA_HAVE_PLUGIN32
    EXPECT_EQ(MachineOf(folder32 + "\\ZendraVAVUVI.dll"), IMAGE_FILE_MACHINE_I386) << folder32;
#endif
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
        ExitWizard(wizard, processId);
    });
    EXPECT_TRUE(wizardShown);

    // Explorer's verb on folders: its command, run as Explorer runs it for a folder, opens the
    // wizard with that folder filled in.
    wchar_t verbName[64] = {};
    DWORD verbSize = sizeof verbName - sizeof(wchar_t);
    RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\Directory\\shell\\ZendraCvsTools",
                 nullptr, RRF_RT_REG_SZ, nullptr, verbName, &verbSize);
    EXPECT_TRUE(std::wstring(verbName) == L"CVS tools\u2026");
    const std::string verb = MachineValue(std::string(kVerb) + "\\command");
    EXPECT_EQ(verb, "\"" + folder + "\\ZendraDUZozova.exe\" \"%1\"");
    const std::string picked = KnownFolder(CSIDL_PROGRAM_FILES) + "\\Zendra CVS tools";
    std::string command = verb;
    if (command.find("%1") != std::string::npos) command.replace(command.find("%1"), 2, picked);
    std::string shownFolder = "<no window>";
    RunCommand(command, [&](DWORD processId) {
        HWND wizard = WaitForDialog("ZendraDUZozova", processId);
        if (wizard == nullptr) return;
        HWND edit = nullptr;
        for (int i = 0; i < 1000 && (edit = GetDlgItem(wizard, 3002)) == nullptr; ++i)
            Sleep(20);
        shownFolder = edit != nullptr ? TextOf(edit) : "<no folder edit>";
        ExitWizard(wizard, processId);
    });
    EXPECT_EQ(shownFolder, picked);
#endif

    ASSERT_EQ(RunCommand("msiexec /x \"" + msi + "\" /qn"), 0u);
    EXPECT_FALSE(Exists(folder)) << folder;
    for (const std::string& menu : menus)
        EXPECT_FALSE(Exists(menu)) << menu;
    EXPECT_FALSE(Exists(folder32)) << folder32;
    EXPECT_FALSE(MachineKeyExists(kVerb));
    // The PATH without the folder, and with every folder it held before.
    const std::string pathAfter = MachineValue(kSystemEnvironment, "Path");
    EXPECT_FALSE(ListHolds(pathAfter, folder)) << pathAfter;
    EXPECT_EQ(pathAfter.rfind(pathBefore, 0), 0u) << pathAfter;
    EXPECT_TRUE(UninstallEntries().empty());
}

// A later version replaces this one: one entry in the uninstall list, the later version's files;
// this one over the later one is refused, with a message that says why, and leaves it whole.
TEST(Installer, ALaterVersionReplacesThisOneAndThisOneNeverReplacesALaterOne) {
    if (!HaveDisplay()) GTEST_SKIP() << "Wine has no display (tools/windows-tests.sh gives one)";
    const std::string msi = WinePath(ZENDRA_MSI);
    const std::string next = WinePath(ZENDRA_MSI_NEXT);
    const std::string folder = KnownFolder(CSIDL_PROGRAM_FILES) + "\\Zendra CVS tools";
    RunCommand("msiexec /x \"" + next + "\" /qn");  // what an earlier run left
    RunCommand("msiexec /x \"" + msi + "\" /qn");

    ASSERT_EQ(RunCommand("msiexec /i \"" + msi + "\" /qn"), 0u);
    EXPECT_EQ(UninstallEntries(), std::vector<std::string>{ZENDRA_VERSION});
    ASSERT_EQ(RunCommand("msiexec /i \"" + next + "\" /qn"), 0u);
    EXPECT_EQ(UninstallEntries(), std::vector<std::string>{ZENDRA_MSI_NEXT_VERSION});
    for (const char* file :
         {"frontend.exe", "ZendraVAVUVI.dll", "zendra-cvs.exe", "zendra-cvs.txt"})
        EXPECT_TRUE(Exists(folder + "\\" + file)) << file;
    EXPECT_EQ(RunCommand("\"" + folder + "\\zendra-cvs.exe\" --version"), 0u);
    // The folder on the PATH once (Wine leaves a ";" where the earlier version's entry was, which
    // ends its own search of the PATH there: the command prompt is not asked here).
    EXPECT_EQ(Occurrences(MachineValue(kSystemEnvironment, "Path"), folder), 1);

    // This version again, with the installer's questions: it says why it stops.
    std::string told = "<no message>";
    const DWORD refused = RunCommand("msiexec /i \"" + msi + "\"", [&](DWORD processId) {
        if (HWND box = WaitForDialog("", processId)) {
            told = MessageBoxText(box);
            PressButton(box, IDOK);
        }
    });
    EXPECT_NE(refused, 0u);
    EXPECT_NE(told.find("A later version of Zendra CVS tools is already installed."),
              std::string::npos)
        << told;
    EXPECT_EQ(UninstallEntries(), std::vector<std::string>{ZENDRA_MSI_NEXT_VERSION});
    EXPECT_TRUE(Exists(folder + "\\zendra-cvs.exe"));

    ASSERT_EQ(RunCommand("msiexec /x \"" + next + "\" /qn"), 0u);
    EXPECT_TRUE(UninstallEntries().empty());
    EXPECT_FALSE(Exists(folder)) << folder;
}

}  // namespace
}  // namespace zendra::test
