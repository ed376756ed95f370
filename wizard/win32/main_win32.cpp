// ZendraDUZozova.exe: the wizard's one window, run until it has gone.
#include <windows.h>

#include "tools_dlg_win32.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    zendra::CToolsDlg dialog;
    dialog.DoModal();
    return 0;
}
