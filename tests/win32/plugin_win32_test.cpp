// ZendraVAVUVI.dll through its exported function: its settings dialog driven with window
// messages, its settings read back from the current user's registry.
#include <windows.h>

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ZendraVAVUVI.h"
#include "resource.h"
#include "settings_store.h"
#include "temp_tree.h"
#include "window_driver.h"

namespace zendra::test {
namespace {

// The warnings the dialog raises carry this same caption, so the refusal test tells them apart
// from the dialog by their owner window.
const std::string kCaption = "CVS Source Control Settings";
// Under HKEY_CURRENT_USER. The fixture deletes its parent "Software\\Zendra" before and after each
// test, so any value found here was written by the dialog during that test.
constexpr const char* kKey = "Software\\Zendra\\ZendraVAVUVI\\cvs";

std::string StoredString(const char* name) {
    char value[1024] = {};
    DWORD size = sizeof value;
    if (RegGetValueA(HKEY_CURRENT_USER, kKey, name, RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS) {
        return "<none>";
    }
    return value;
}

// The result of RegGetValueA is ignored. The value starts as 0xFFFFFFFF so that a missing number
// cannot pass for a stored compression level.
DWORD StoredNumber(const char* name) {
    DWORD value = 0xFFFFFFFF;
    DWORD size = sizeof value;
    RegGetValueA(HKEY_CURRENT_USER, kKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    return value;
}

// Tells whether the settings key itself was created, not just whether it holds values.
bool KeyExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// WM_SETTEXT is sent, not posted, so the control has the text before the call returns, while the
// string is still alive.
void SetItem(HWND dialog, int id, const std::string& text) {
    SendMessageA(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// SetUp writes a cvs.exe that starts with "MZ". The program checks in these tests accept it, where
// notes.txt, which holds plain text, is refused as not executable.
class PluginDialog : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveDisplay())
            GTEST_SKIP() << "Wine has no display (tools/windows-tests.sh gives one)";
        RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Zendra");
        cvs_ = dir_ / "cvs.exe";
        WriteFile(cvs_, "MZ");
    }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Zendra"); }

    TempDir dir_;
    std::string cvs_;
};

// The library exports one function, by its name.
TEST(PluginLibrary, ExportsZendraSccPropertiesByNameAlone) {
    // The test executable calls ZendraSccProperties, so the library is already loaded and its
    // export directory can be walked in memory.
    auto* base = reinterpret_cast<const BYTE*>(GetModuleHandleA("ZendraVAVUVI.dll"));
    ASSERT_NE(base, nullptr);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const auto* exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
    // AddressOfNames is the offset of an array of offsets, one per exported name, each of which
    // points to a null-terminated name.
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    std::set<std::string> named;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        named.insert(reinterpret_cast<const char*>(base + names[i]));
    EXPECT_EQ(named, std::set<std::string>{"ZendraSccProperties"});
    // A count of one function means there is no further export reachable by ordinal alone.
    EXPECT_EQ(exports->NumberOfFunctions, 1u);
}

TEST_F(PluginDialog, OkStoresEveryValueAndTheNextShowingReadsThemBack) {
    // DriveDialog runs the lambda on another thread while ZendraSccProperties runs the modal
    // dialog on this one. It returns 1 after OK and 0 after Cancel, and the thread is joined only
    // after it has returned.
    std::thread driver = DriveDialog(kCaption, [&](HWND dialog) {
        // The blanks around the path check that they are trimmed before storing, as shown at the
        // first check below.
        SetItem(dialog, IDC_PROGRAM, "  " + cvs_ + "  ");
        SetItem(dialog, IDC_ROOT, ":pserver:anonymous@cvs.example.org:/cvsroot");
        // Index 9 is stored as level 9, so in these tests the list index equals the level.
        SendDlgItemMessageA(dialog, IDC_COMPRESSION, CB_SETCURSEL, 9, 0);
        SendDlgItemMessageA(dialog, IDC_READ_ONLY, BM_SETCHECK, BST_CHECKED, 0);
        PressButton(dialog, IDOK);
    });
    EXPECT_EQ(ZendraSccProperties(), 1);
    driver.join();
    EXPECT_EQ(StoredString("program"), cvs_);  // blanks trimmed
    EXPECT_EQ(StoredString("root"), ":pserver:anonymous@cvs.example.org:/cvsroot");
    EXPECT_EQ(StoredNumber("compression"), 9u);
    // The check box is stored as the string "true", not as a number.
    EXPECT_EQ(StoredString("readOnlyCheckout"), "true");

    std::string program, root;
    // -1 is neither a list index nor a check state, so a dialog that never showed fails the checks
    // below.
    LRESULT level = -1, readOnly = -1;
    driver = DriveDialog(kCaption, [&](HWND dialog) {
        program = TextOf(GetDlgItem(dialog, IDC_PROGRAM));
        root = TextOf(GetDlgItem(dialog, IDC_ROOT));
        level = SendDlgItemMessageA(dialog, IDC_COMPRESSION, CB_GETCURSEL, 0, 0);
        readOnly = SendDlgItemMessageA(dialog, IDC_READ_ONLY, BM_GETCHECK, 0, 0);
        PressButton(dialog, IDCANCEL);
    });
    EXPECT_EQ(ZendraSccProperties(), 0);
    driver.join();
    EXPECT_EQ(program, cvs_);
    EXPECT_EQ(root, ":pserver:anonymous@cvs.example.org:/cvsroot");
    EXPECT_EQ(level, 9);
    EXPECT_EQ(readOnly, BST_CHECKED);
}

// Each refusal: a warning owned by the dialog that says what is wrong, then the field at fault
// has the focus, the dialog stays, and Cancel stores nothing.
TEST_F(PluginDialog, RefusalsTellWhatIsWrongAndStoreNothing) {
    MakeDirs(dir_ / "bin");
    WriteFile(dir_ / "notes.txt", "text");
    struct Case {
        std::string program, root;
        const char* reason;
        int field;
    };
    // Each case fails on one field. The reason is looked for as a substring of the warning, and
    // the field named is the one expected to have the focus afterwards.
    const Case cases[] = {
        {"", "", "Enter the path of the cvs program.", IDC_PROGRAM},
        {"cvs.exe", "", "is not a full path", IDC_PROGRAM},
        {dir_ / "missing.exe", "", "does not exist", IDC_PROGRAM},
        {dir_ / "bin", "", "is a folder, not the cvs program", IDC_PROGRAM},
        {dir_ / "notes.txt", "", "is not an executable program", IDC_PROGRAM},
        {cvs_, "foo bar", "cannot be used by cvs: the repository path", IDC_ROOT},
        {cvs_, ":bogus:host:/x", "cannot be used by cvs: the method is none of those cvs knows",
         IDC_ROOT},
        {cvs_, ":pserver:user:secret@host:/x", "cannot hold a password", IDC_ROOT},
        {cvs_, ":pserver:host:99999/x", "the port is not a number from 1 to 65535", IDC_ROOT},
    };
    // All in one showing of the dialog: each refusal leaves it open for the next.
    struct Seen {
        std::string told;
        bool focused = false;
    };
    std::vector<Seen> seen;
    bool stayed = false;
    std::thread driver = DriveDialog(kCaption, [&](HWND dialog) {
        for (const Case& c : cases) {
            Seen now;
            SetItem(dialog, IDC_PROGRAM, c.program);
            SetItem(dialog, IDC_ROOT, c.root);
            PressButton(dialog, IDOK);
            // The box is waited for until it has closed before the focus is checked, because the
            // focus goes back to the field only once the box is gone.
            HWND box = WaitForDialog(kCaption, GetCurrentProcessId(), dialog);
            if (box != nullptr) {
                now.told = MessageBoxText(box);
                PressButton(box, IDOK);
                WaitUntilGone(box);
            }
            now.focused = WaitForFocus(dialog, GetDlgItem(dialog, c.field));
            seen.push_back(now);
        }
        // Taken after the last refusal: the dialog must still be showing before Cancel ends it.
        stayed = IsWindowVisible(dialog);
        PressButton(dialog, IDCANCEL);
    });
    EXPECT_EQ(ZendraSccProperties(), 0);
    driver.join();
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_NE(seen[i].told.find(c.reason), std::string::npos)
            << c.program << " " << c.root << ": " << seen[i].told;
        EXPECT_TRUE(seen[i].focused) << c.program << " " << c.root;
    }
    EXPECT_TRUE(stayed);
    // The key is missing only if neither the refusals nor Cancel wrote anything.
    EXPECT_FALSE(KeyExists());
}

// A stored value that fails its check is shown as its default; one that passes, as stored.
TEST_F(PluginDialog, StoredValuesThatFailTheirChecksShowAsDefaults) {
    // Each value is written so that it fails one check: a text file as the program, a root with a
    // space, compression 12, and "TRUE" in capitals for the check box. Each string size counts its
    // terminating null, for example 8 bytes for "foo bar".
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    const std::string notes = dir_ / "notes.txt";
    WriteFile(notes, "text");
    const DWORD level = 12;
    RegSetValueExA(key, "program", 0, REG_SZ, reinterpret_cast<const BYTE*>(notes.c_str()),
                   DWORD(notes.size() + 1));
    RegSetValueExA(key, "root", 0, REG_SZ, reinterpret_cast<const BYTE*>("foo bar"), 8);
    RegSetValueExA(key, "compression", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&level),
                   sizeof level);
    RegSetValueExA(key, "readOnlyCheckout", 0, REG_SZ, reinterpret_cast<const BYTE*>("TRUE"), 5);
    RegCloseKey(key);

    const scc::WinSettings defaults = scc::DefaultWinSettings();
    std::string program, root;
    LRESULT shownLevel = -1, readOnly = -1;
    std::thread driver = DriveDialog(kCaption, [&](HWND dialog) {
        program = TextOf(GetDlgItem(dialog, IDC_PROGRAM));
        root = TextOf(GetDlgItem(dialog, IDC_ROOT));
        shownLevel = SendDlgItemMessageA(dialog, IDC_COMPRESSION, CB_GETCURSEL, 0, 0);
        readOnly = SendDlgItemMessageA(dialog, IDC_READ_ONLY, BM_GETCHECK, 0, 0);
        PressButton(dialog, IDCANCEL);
    });
    EXPECT_EQ(ZendraSccProperties(), 0);
    driver.join();
    EXPECT_EQ(program, defaults.cvsProgram);
    EXPECT_EQ(root, defaults.cvsRoot);
    // Compares the list index with the default level, which relies on the index equalling the
    // level, as 9 did above.
    EXPECT_EQ(shownLevel, scc::kDefaultCompression);
    EXPECT_EQ(readOnly, BST_CHECKED);  // "TRUE" is true in any case
}

}  // namespace
}  // namespace zendra::test
