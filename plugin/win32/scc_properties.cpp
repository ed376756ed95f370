// The library's only exported function, and its settings dialog: the template IDD_SETTINGS of
// ZendraVAVUVI.rc, run modally by one dialog procedure.
#include "ZendraVAVUVI.h"

#include <windows.h>

#include <commdlg.h>

#include <optional>
#include <string>

#include "resource.h"
#include "settings_store.h"

namespace zendra::scc {

namespace {

const std::string kTitle(kSettingsTitle);

// The library's own module, where its resources are.
HINSTANCE LibraryModule() {
    HMODULE module = nullptr;
    GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCSTR>(&LibraryModule), &module);
    return module;
}

std::string ItemText(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    std::string text(size_t(GetWindowTextLengthA(item)) + 1, '\0');
    text.resize(size_t(GetWindowTextA(item, text.data(), int(text.size()))));
    return std::string(TrimBlanks(text));
}

void ShowSettings(HWND dialog, const WinSettings& settings) {
    SetDlgItemTextA(dialog, IDC_PROGRAM, settings.cvsProgram.c_str());
    SetDlgItemTextA(dialog, IDC_ROOT, settings.cvsRoot.c_str());
    HWND combo = GetDlgItem(dialog, IDC_COMPRESSION);
    for (int level = kMinCompression; level <= kMaxCompression; ++level) {
        const std::string item = level == 0 ? "0 (off)" : std::to_string(level);
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    }
    SendMessageA(combo, CB_SETCURSEL, WPARAM(settings.compression - kMinCompression), 0);
    CheckDlgButton(dialog, IDC_READ_ONLY, settings.readOnlyCheckout ? BST_CHECKED : BST_UNCHECKED);
}

WinSettings EnteredSettings(HWND dialog) {
    WinSettings settings;
    settings.cvsProgram = ItemText(dialog, IDC_PROGRAM);
    settings.cvsRoot = ItemText(dialog, IDC_ROOT);
    const LRESULT index = SendDlgItemMessageA(dialog, IDC_COMPRESSION, CB_GETCURSEL, 0, 0);
    settings.compression = index == CB_ERR ? -1 : kMinCompression + int(index);
    settings.readOnlyCheckout = IsDlgButtonChecked(dialog, IDC_READ_ONLY) == BST_CHECKED;
    return settings;
}

// Tells what is wrong and gives the field the focus, its text selected.
void Complain(HWND dialog, const std::string& text, int field) {
    MessageBoxA(dialog, text.c_str(), kTitle.c_str(), MB_ICONWARNING | MB_OK);
    if (field != 0) {
        HWND item = GetDlgItem(dialog, field);
        SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(item), TRUE);
        SendMessageA(item, EM_SETSEL, 0, -1);
    }
}

// OK: every value checked in the order of the fields, then all stored at once. A refusal keeps
// the dialog open and stores nothing.
void Accept(HWND dialog) {
    const WinSettings settings = EnteredSettings(dialog);
    if (auto problem = CheckWinProgram(settings.cvsProgram)) {
        Complain(dialog, *problem, IDC_PROGRAM);
    } else if (auto problem = CvsRootProblemMessage(settings.cvsRoot)) {
        Complain(dialog, *problem, IDC_ROOT);
    } else if (auto problem = CompressionProblemMessage(settings.compression)) {
        Complain(dialog, *problem, IDC_COMPRESSION);
    } else if (!SaveWinSettings(settings)) {
        Complain(dialog,
                 std::string("The settings could not be saved in the registry, under "
                             "HKEY_CURRENT_USER\\") +
                     kRegistryKey + ".",
                 0);
    } else {
        EndDialog(dialog, 1);
    }
}

// The system's file picker, opened at the program entered when it names a file.
void BrowseForProgram(HWND dialog) {
    char path[MAX_PATH] = {};
    const std::string entered = ItemText(dialog, IDC_PROGRAM);
    if (entered.size() < MAX_PATH) entered.copy(path, entered.size());
    OPENFILENAMEA picker = {};
    picker.lStructSize = sizeof picker;
    picker.hwndOwner = dialog;
    picker.lpstrFilter = "Programs (*.exe)\0*.exe\0All files (*.*)\0*.*\0";
    picker.lpstrFile = path;
    picker.nMaxFile = MAX_PATH;
    picker.lpstrTitle = "Choose the cvs Program";
    picker.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (GetOpenFileNameA(&picker)) SetDlgItemTextA(dialog, IDC_PROGRAM, path);
}

INT_PTR CALLBACK SettingsProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            ShowSettings(dialog, LoadWinSettings());
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wparam)) {
                case IDOK:
                    Accept(dialog);
                    return TRUE;
                case IDCANCEL:
                    EndDialog(dialog, 0);
                    return TRUE;
                case IDC_BROWSE:
                    BrowseForProgram(dialog);
                    return TRUE;
                default:
                    break;
            }
            break;
        default:
            break;
    }
    return FALSE;
}

}  // namespace

}  // namespace zendra::scc

// Runs the settings dialog modally, without an owner, on the calling thread; 1 for OK (the
// settings stored), 0 for Cancel or a dialog that could not be shown.
extern "C" int ZendraSccProperties(void) {
    using namespace zendra::scc;
    const INT_PTR result =
        DialogBoxParamA(LibraryModule(), MAKEINTRESOURCEA(IDD_SETTINGS), nullptr, SettingsProc, 0);
    return result == 1 ? 1 : 0;
}
