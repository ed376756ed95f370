// frontend.exe started as a user starts it, from a folder of its own: with the real library, with
// a stand-in, without the library, and with a library that lacks the export; and its resources
// and imports read from the file.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "temp_tree.h"
#include "window_driver.h"

namespace zendra::test {
namespace {

const std::string kFrontend = WinePath(ZENDRA_FRONTEND_EXE);

struct Started {
    DWORD exitCode = 0xFFFFFFFF;
    bool started = false;
};

// Copies frontend.exe into folder, with library as its ZendraVAVUVI.dll when given.
void Install(const std::string& folder, const std::string& library) {
    ASSERT_TRUE(CopyFileA(kFrontend.c_str(), (folder + "\\frontend.exe").c_str(), FALSE));
    if (!library.empty()) {
        ASSERT_TRUE(CopyFileA(library.c_str(), (folder + "\\ZendraVAVUVI.dll").c_str(), FALSE));
    }
}

// Starts folder\frontend.exe with the arguments given; answer (when given) runs while it runs,
// with its process id. Waits for its end.
Started Start(const std::string& folder, const std::string& arguments,
              const std::function<void(DWORD)>& answer = nullptr) {
    Started run;
    std::string command = "\"" + folder + "\\frontend.exe\" " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    run.started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 folder.c_str(), &startup, &process);
    if (!run.started) return run;
    if (answer) answer(process.dwProcessId);
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 99);
        ADD_FAILURE() << "frontend.exe did not end";
    }
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}

int CallsLogged(const std::string& log) {
    int calls = 0;
    for (const std::string& line : SplitLines(ReadFile(log)))
        calls += line == "called" ? 1 : 0;
    return calls;
}

class Frontend : public ::testing::Test {
protected:
    void SetUp() override {
        log_ = dir_ / "calls.log";
        SetEnvironmentVariableA("ZENDRA_STANDIN_LOG", log_.c_str());
    }
    void TearDown() override {
        SetEnvironmentVariableA("ZENDRA_STANDIN_LOG", nullptr);
        SetEnvironmentVariableA("ZENDRA_STANDIN_RESULT", nullptr);
    }
    TempDir dir_;
    std::string log_;
};

// One call, whatever the entry answers and whatever the command line holds; then 0.
TEST_F(Frontend, CallsTheEntryOnceAndEndsWithZeroWhateverItAnswers) {
    Install(dir_.path(), WinePath(ZENDRA_STANDIN_ENTRY_DLL));
    for (const char* result : {"1", "0", "-1"}) {
        for (const char* arguments : {"", "--help /? -x \"a b\""}) {
            WriteFile(log_, "");
            SetEnvironmentVariableA("ZENDRA_STANDIN_RESULT", result);
            const Started run = Start(dir_.path(), arguments);
            ASSERT_TRUE(run.started);
            EXPECT_EQ(run.exitCode, 0u) << result << " " << arguments;
            EXPECT_EQ(CallsLogged(log_), 1) << result << " " << arguments;
        }
    }
}

TEST_F(Frontend, TheLoaderRefusesToStartItWithoutTheLibrary) {
    Install(dir_.path(), "");
    const Started run = Start(dir_.path(), "");
    // Either CreateProcess fails, or the process ends in the loader with its status.
    if (run.started) {
        EXPECT_EQ(run.exitCode, DWORD(0xC0000135)) << std::hex << run.exitCode;
    }
}

// Windows' loader refuses a library without the export as it refuses a missing one
// (STATUS_ENTRYPOINT_NOT_FOUND). Wine's binds the import to a stub instead, which ends the
// process when it is called: either way no call reaches a plug-in and the process does not end
// with 0.
TEST_F(Frontend, ALibraryWithoutTheExportNeverLetsItEndWell) {
    Install(dir_.path(), WinePath(ZENDRA_STANDIN_NO_ENTRY_DLL));
    // Wine's debugger tells the fault without its crash window, which would wait for a user.
    HKEY key = nullptr;
    const DWORD no = 0;
    RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\WineDbg", 0, nullptr, 0, KEY_WRITE, nullptr,
                    &key, nullptr);
    RegSetValueExA(key, "ShowCrashDialog", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&no),
                   sizeof no);
    const Started run = Start(dir_.path(), "");
    RegDeleteValueA(key, "ShowCrashDialog");
    RegCloseKey(key);
    if (run.started) {
        EXPECT_NE(run.exitCode, 0u) << std::hex << run.exitCode;
    }
    EXPECT_EQ(CallsLogged(log_), 0);
}

// With the real library: its settings dialog comes up in frontend's process, and frontend ends
// with 0 once it is closed.
TEST_F(Frontend, ShowsThePluginsDialogAndEndsWhenItCloses) {
    if (!HaveDisplay()) GTEST_SKIP() << "Wine has no display (tools/windows-tests.sh gives one)";
    Install(dir_.path(), WinePath(ZENDRA_PLUGIN_DLL));
    bool shown = false;
    const Started run = Start(dir_.path(), "", [&](DWORD processId) {
        HWND dialog = WaitForDialog("CVS Source Control Settings", processId);
        shown = dialog != nullptr;
        if (shown) PressButton(dialog, IDCANCEL);
    });
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(shown);
    EXPECT_EQ(run.exitCode, 0u);
}

// What the file itself says: the import of ZendraSccProperties by name from ZendraVAVUVI.dll,
// icon 128, and the version record in US English, Unicode.
TEST(FrontendFile, ImportsTheEntryByNameAndCarriesItsIconAndVersionRecord) {
    HMODULE image = LoadLibraryExA(kFrontend.c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(image, nullptr);
    // The mapping's address has its low bits set to mark it as a resource image.
    auto* base = reinterpret_cast<const BYTE*>(reinterpret_cast<ULONG_PTR>(image) & ~ULONG_PTR(3));
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
        base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    bool imported = false;
    for (auto* import =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + entry.VirtualAddress);
         import->Name != 0; ++import) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + import->Name), "ZendraVAVUVI.dll") != 0)
            continue;
        for (auto* thunk =
                 reinterpret_cast<const IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
             thunk->u1.AddressOfData != 0; ++thunk) {
            ASSERT_FALSE(IMAGE_SNAP_BY_ORDINAL(thunk->u1.Ordinal)) << "imported by ordinal";
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + thunk->u1.AddressOfData);
            imported = imported || std::string(byName->Name) == "ZendraSccProperties";
        }
    }
    EXPECT_TRUE(imported);
    EXPECT_NE(FindResourceA(image, MAKEINTRESOURCEA(128), MAKEINTRESOURCEA(14)),
              nullptr);  // RT_GROUP_ICON
    FreeLibrary(image);

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(kFrontend.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::string record(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoA(kFrontend.c_str(), 0, size, record.data()));
    WORD* translation = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(record.data(), "\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    ASSERT_GE(length, 4u);
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 1200);
    char* description = nullptr;
    ASSERT_TRUE(VerQueryValueA(record.data(), "\\StringFileInfo\\040904B0\\FileDescription",
                               reinterpret_cast<void**>(&description), &length));
    EXPECT_STREQ(description, "Plug-in configuration UI agent");
    VS_FIXEDFILEINFO* fixed = nullptr;
    ASSERT_TRUE(VerQueryValueA(record.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileType, DWORD(VFT_APP));
}

}  // namespace
}  // namespace zendra::test
