// The Win32 face's log pane: a list box without data of its own over the LogText, its rows
// drawn by the window, their number brought up to the log at most every 100 ms; its text for
// screen readers, its selection copied, its context menu.
#include "tools_dlg_win32.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace zendra {

namespace {

// The list box takes the number of lines at most this often.
constexpr ULONGLONG kLogShowInterval = 100;  // ms
// The log's context menu.
constexpr UINT kCopyCommand = 1;
constexpr UINT kSelectAllCommand = 2;

// Puts text on the clipboard for the window owner, as Unicode text (from which the system gives
// CF_TEXT in the reader's code page).
void PutOnClipboard(HWND owner, std::string_view text) {
    const int wide = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), nullptr, 0);
    if (wide < 0 || (wide == 0 && !text.empty())) return;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (size_t(wide) + 1) * sizeof(wchar_t));
    if (memory == nullptr) return;
    auto* buffer = static_cast<wchar_t*>(GlobalLock(memory));
    if (buffer == nullptr) {
        GlobalFree(memory);
        return;
    }
    MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), buffer, wide);
    buffer[wide] = L'\0';
    GlobalUnlock(memory);
    if (!OpenClipboard(owner)) {
        GlobalFree(memory);
        return;
    }
    EmptyClipboard();
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr) GlobalFree(memory);
    CloseClipboard();
}

}  // namespace

LRESULT CALLBACK CToolsDlg::LogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<CToolsDlg*>(GetWindowLongPtrA(GetParent(window), GWLP_USERDATA));
    const std::string_view text = self->m_log->text();
    switch (message) {
        case WM_GETTEXTLENGTH:
            return LRESULT(std::min<size_t>(text.size(), 0x7FFFFFFE));
        case WM_GETTEXT: {
            if (wparam == 0) return 0;
            const size_t length = std::min<size_t>(text.size(), size_t(wparam) - 1);
            char* buffer = reinterpret_cast<char*>(lparam);
            text.copy(buffer, length);
            buffer[length] = '\0';
            return LRESULT(length);
        }
        case WM_KEYDOWN: {
            // Ctrl+A selects every row; Ctrl+C and Ctrl+Insert copy the rows selected.
            const bool control = GetKeyState(VK_CONTROL) < 0;
            const bool otherShift = GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_MENU) < 0;
            if (control && !otherShift && wparam == 'A') {
                self->SelectAllLog();
                return 0;
            }
            if (control && !otherShift && (wparam == 'C' || wparam == VK_INSERT)) {
                self->CopyLog();
                return 0;
            }
            break;
        }
        case WM_CHAR:
            // The characters those keys make: no row is looked for by them.
            if (wparam == 1 || wparam == 3) return 0;
            break;
        case WM_CONTEXTMENU:
            self->ShowLogMenu(lparam);
            return 0;
        default:
            break;
    }
    return CallWindowProcA(self->m_listBoxProc, window, message, wparam, lparam);
}

void CToolsDlg::SelectAllLog() {
    if (m_pLog == nullptr) return;
    ShowLogRows();  // every line there is, the last of a burst included
    const LRESULT rows = SendMessageA(m_pLog, LB_GETCOUNT, 0, 0);
    if (rows > 0) SendMessageA(m_pLog, LB_SETSEL, TRUE, -1);
}

void CToolsDlg::CopyLog() {
    if (m_pLog == nullptr) return;
    const LRESULT count = SendMessageA(m_pLog, LB_GETSELCOUNT, 0, 0);
    if (count <= 0) return;
    std::vector<int> rows(static_cast<size_t>(count));
    const LRESULT got =
        SendMessageA(m_pLog, LB_GETSELITEMS, WPARAM(count), reinterpret_cast<LPARAM>(rows.data()));
    rows.resize(size_t(std::max<LRESULT>(got, 0)));
    std::sort(rows.begin(), rows.end());
    // Each row a line ending in CR LF, as Windows' text has it.
    std::string text;
    for (const int row : rows) {
        if (row < 0 || size_t(row) >= m_log->lineCount()) continue;
        std::string_view line = m_log->line(size_t(row));
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        text.append(line);
        text += "\r\n";
    }
    PutOnClipboard(m_hWnd, text);
}

void CToolsDlg::ShowLogMenu(LPARAM at) {
    POINT point = {static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    if (at == LPARAM(-1)) {  // from the keyboard (Shift+F10, the menu key): at the pane's corner
        RECT r = {};
        GetWindowRect(m_pLog, &r);
        point = {r.left + 4, r.top + 4};
    }
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) return;
    const bool selected = SendMessageA(m_pLog, LB_GETSELCOUNT, 0, 0) > 0;
    AppendMenuA(menu, MF_STRING | (selected ? 0 : MF_GRAYED), kCopyCommand, "&Copy\tCtrl+C");
    AppendMenuA(menu, MF_STRING | (m_log->text().empty() ? MF_GRAYED : 0), kSelectAllCommand,
                "Select &All\tCtrl+A");
    const UINT chosen = UINT(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                            point.x, point.y, 0, m_hWnd, nullptr));
    DestroyMenu(menu);
    if (chosen == kCopyCommand) CopyLog();
    if (chosen == kSelectAllCommand) SelectAllLog();
}

void CToolsDlg::OnDrawLogLine(const DRAWITEMSTRUCT& item) {
    if (item.hwndItem != m_pLog) return;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (item.itemID != UINT(-1) && item.itemID < m_log->lineCount()) {
        std::string_view line = m_log->line(item.itemID);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        SelectObject(item.hDC, m_pTextFont);
        SetBkMode(item.hDC, TRANSPARENT);
        SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        TabbedTextOutA(item.hDC, item.rcItem.left + 2, item.rcItem.top, line.data(),
                       int(line.size()), 0, nullptr, item.rcItem.left + 2);
    }
    if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &item.rcItem);
}

int CToolsDlg::LogRows() const {
    size_t rows = m_log->lineCount();
    if (rows > 0 && m_log->line(rows - 1).empty()) --rows;
    return int(std::min<size_t>(rows, 0x7FFFFFFF));
}

void CToolsDlg::AppendLog(std::string_view lines) {
    if (m_pLog == nullptr) return;
    m_log->append(lines);
    if (GetTickCount64() - m_nLogShownAt >= kLogShowInterval) {
        ShowLogRows();
    } else if (!m_bLogShowDue) {
        m_bLogShowDue = true;
        SetTimer(m_hWnd, kLogShowTimer, UINT(kLogShowInterval), nullptr);
    }
}

void CToolsDlg::ShowLogRows() {
    if (m_bLogShowDue) {
        KillTimer(m_hWnd, kLogShowTimer);
        m_bLogShowDue = false;
    }
    if (m_pLog == nullptr) return;
    m_nLogShownAt = GetTickCount64();
    const int before = int(SendMessageA(m_pLog, LB_GETCOUNT, 0, 0));
    RECT client = {};
    GetClientRect(m_pLog, &client);
    const int visible = std::max(1, int(client.bottom / std::max(1, m_nLogLineHeight)));
    const int top = int(SendMessageA(m_pLog, LB_GETTOPINDEX, 0, 0));
    const bool following = top + visible >= before;  // the end was on show: it stays on show
    const int rows = LogRows();
    // One repaint for the count, the range and the top row together, not one each.
    SendMessageA(m_pLog, WM_SETREDRAW, FALSE, 0);
    SendMessageA(m_pLog, LB_SETCOUNT, WPARAM(rows), 0);
    TEXTMETRICA metrics = {};
    if (HDC dc = GetDC(m_pLog)) {
        HGDIOBJ old = SelectObject(dc, m_pTextFont);
        GetTextMetricsA(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(m_pLog, dc);
    }
    SendMessageA(m_pLog, LB_SETHORIZONTALEXTENT,
                 WPARAM(m_log->longestLineColumns() * size_t(metrics.tmAveCharWidth) + 8), 0);
    SendMessageA(m_pLog, LB_SETTOPINDEX, WPARAM(following ? std::max(0, rows - visible) : top), 0);
    SendMessageA(m_pLog, WM_SETREDRAW, TRUE, 0);
    RedrawWindow(m_pLog, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE);
}

}  // namespace zendra
