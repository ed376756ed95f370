// Plays the user's part for the Win32 windows of a test: finds a window of this process or of
// another as it comes up, reads its controls back and answers it with window messages. Waits are
// bounded; a window that does not come is a failure of the test, never a hang.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <thread>

namespace zendra::test {

// Whether Wine has a display to make windows on (the tests' script gives it one); window tests
// skip themselves without it.
bool HaveDisplay();

// The first visible top-level dialog (class "#32770") whose caption is caption (any, when empty),
// of the process processId (0: any) and, when owner is given, owned by it; nullptr when none comes
// within the time.
HWND WaitForDialog(const std::string& caption, DWORD processId = 0, HWND owner = nullptr,
                   DWORD timeoutMs = 20000);
// Waits until the window is gone; false when it stays.
bool WaitUntilGone(HWND window, DWORD timeoutMs = 20000);

// A path of the build machine as Wine names it: drive Z: is the root of the file system.
std::string WinePath(std::string path);

// The window's text, through WM_GETTEXT (which Wine carries between processes too).
std::string TextOf(HWND window);
// The texts of a message box's static controls, joined by "\n".
std::string MessageBoxText(HWND box);
// The control that has the keyboard focus in the thread of the window.
HWND FocusOf(HWND window);
// Waits until control has the keyboard focus in the thread of window; false when it does not
// come.
bool WaitForFocus(HWND window, HWND control, DWORD timeoutMs = 20000);
// Presses the button with that id of the dialog, as a click does (posted, so that a modal loop
// the click starts does not hold the caller).
void PressButton(HWND dialog, int id);

// Runs drive on a thread of its own once a dialog with that caption of this process comes up,
// while the calling thread runs its modal loop. When no such dialog comes, drive is not run and
// the test fails. Join the returned thread after the modal call.
std::thread DriveDialog(const std::string& caption, std::function<void(HWND)> drive);

}  // namespace zendra::test
