/*
 * Stands in for a user at a test's Win32 windows by polling: each wait re-checks its condition
 * every 20 ms until a GetTickCount deadline. Dialogs are found by walking top-level windows with a
 * match callback, text is read through WM_GETTEXT, and buttons are pressed with posted WM_COMMAND
 * messages. DriveDialog runs such a driver on its own thread while the caller sits in a modal
 * call.
 */
#include "window_driver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace zendra::test {

// Converts a build-machine path for Wine, e.g. "/tmp/x" becomes "Z:\tmp\x".
std::string WinePath(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return "Z:" + path;
}

namespace {

// Shared between WaitForDialog and MatchDialog; caption points at the caller's string, and found
// stays null until a window matches.
struct Search {
    const std::string* caption;
    DWORD processId;
    HWND owner;
    HWND found;
};

BOOL CALLBACK MatchDialog(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    // An empty caption, a zero process id and a null owner each mean that criterion is not
    // checked.
    if (std::string(className) == "#32770" && IsWindowVisible(window) &&
        (search->processId == 0 || processId == search->processId) &&
        (search->owner == nullptr || GetWindow(window, GW_OWNER) == search->owner) &&
        (search->caption->empty() || TextOf(window) == *search->caption)) {
        search->found = window;
        // FALSE stops EnumWindows at the first match.
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK CollectStatics(HWND window, LPARAM data) {
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    if (lstrcmpiA(className, "Static") == 0) {
        const std::string text = TextOf(window);
        // Empty statics are dropped, so the joined text has no blank lines.
        if (!text.empty()) reinterpret_cast<std::vector<std::string>*>(data)->push_back(text);
    }
    return TRUE;
}

}  // namespace

bool HaveDisplay() {
    const char* display = std::getenv("ZENDRA_WINE_DISPLAY");
    return display != nullptr && *display != '\0';
}

HWND WaitForDialog(const std::string& caption, DWORD processId, HWND owner, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        Search search{&caption, processId, owner, nullptr};
        EnumWindows(MatchDialog, reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr) return search.found;
        // The search runs before the deadline check, so a zero timeout still looks once; unsigned
        // subtraction stays right across tick wraparound.
        if (GetTickCount() - start > timeoutMs) return nullptr;
        Sleep(20);
    }
}

bool WaitUntilGone(HWND window, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (IsWindow(window) && IsWindowVisible(window)) {
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(20);
    }
    return true;
}

std::string TextOf(HWND window) {
    char text[4096] = {};
    const LRESULT length =
        SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    // Text of 4096 characters or more comes back cut to 4095.
    return std::string(text, size_t(length > 0 ? length : 0));
}

std::string MessageBoxText(HWND box) {
    std::vector<std::string> texts;
    EnumChildWindows(box, CollectStatics, reinterpret_cast<LPARAM>(&texts));
    std::string joined;
    for (const std::string& text : texts)
        joined += (joined.empty() ? "" : "\n") + text;
    return joined;
}

HWND FocusOf(HWND window) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    // If the call fails, info stays zeroed and nullptr is returned.
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info.hwndFocus;
}

bool WaitForFocus(HWND window, HWND control, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (FocusOf(window) != control) {
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(20);
    }
    return true;
}

void PressButton(HWND dialog, int id) {
    // lParam carries the button's handle, as a real click's notification does.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::thread DriveDialog(const std::string& caption, std::function<void(HWND)> drive) {
    // The caption is copied so the thread does not depend on the caller's string.
    return std::thread([caption, drive = std::move(drive)] {
        HWND dialog = WaitForDialog(caption, GetCurrentProcessId());
        if (dialog == nullptr) {
            ADD_FAILURE() << "no dialog \"" << caption << "\" came up";
            return;
        }
        drive(dialog);
    });
}

}  // namespace zendra::test
