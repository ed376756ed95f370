#include "tools_dlg_win32.h"

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <utility>

#include "resource.h"

namespace zendra {

namespace {

// Work handed to the window's thread: the handler runs everything queued, in order.
constexpr UINT kPostedWork = WM_APP + 1;

// The log's list box takes the number of lines at most this often; the timer that shows the last
// lines of a burst.
constexpr ULONGLONG kLogShowInterval = 100;  // ms
constexpr UINT_PTR kLogShowTimer = 1;

// The page controls' styles. Every control a user works with is a tab stop (the list, the edits
// that take input, the buttons, the log); texts and the read-only edit are not.
constexpr DWORD kComboStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_VSCROLL | WS_TABSTOP |
                              CBS_DROPDOWNLIST | CBS_AUTOHSCROLL;  // 0x54210043
constexpr DWORD kTextStyle = WS_CHILD | WS_VISIBLE;                // 0x50000000
constexpr DWORD kEditStyle =
    WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOVSCROLL | ES_AUTOHSCROLL;  // 0x508100C0
constexpr DWORD kReadOnlyEditStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOVSCROLL |
                                     ES_AUTOHSCROLL | ES_READONLY;                  // 0x508008C0
constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;  // 0x50010000
// The log: rows drawn from the LogText, the list box keeping only their number; rows are selected
// as in any list of several (Shift with the arrows or a click, Ctrl with a click).
constexpr DWORD kLogStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL |
                            WS_TABSTOP | LBS_NODATA | LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT |
                            LBS_NOTIFY | LBS_EXTENDEDSEL;
// The log's context menu.
constexpr UINT kCopyCommand = 1;
constexpr UINT kSelectAllCommand = 2;

// The header band's height, and the bottom band's.
constexpr int kHeaderHeight = 80;
constexpr int kBottomHeight = 45;
// The client area the pages' pixel rectangles are laid out for.
constexpr int kPagesWidth = 480;
constexpr int kPagesHeight = 325;
// The most the new root's edit takes, as the Linux wizard's.
constexpr int kMaxNewRootChars = 999;

HFONT MakeFont(int height, int weight) {
    return CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, "MS Sans Serif");
}

// A control's rectangle in its dialog's client area.
RECT ClientRectOf(HWND dialog, HWND control) {
    RECT r = {};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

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

int CALLBACK PickerStarted(HWND picker, UINT message, LPARAM, LPARAM start) {
    if (message == BFFM_INITIALIZED && start != 0) {
        SendMessageA(picker, BFFM_SETSELECTIONA, TRUE, start);
    }
    return 0;
}

}  // namespace

CToolsDlg::CToolsDlg()
    : m_hInstance(GetModuleHandleA(nullptr)),
      m_hIcon(LoadIconA(m_hInstance, MAKEINTRESOURCEA(IDR_MAINFRAME))),
      m_pTitleFont(MakeFont(11, FW_BOLD)),
      m_pTextFont(MakeFont(8, FW_NORMAL)),
      m_nNextCtrlId(IDC_FIRST_DYNAMIC),
      m_log(std::make_unique<LogText>()),
      m_core(std::make_unique<WizardCore>(*this)) {}

CToolsDlg::~CToolsDlg() {
    m_core.reset();
    if (m_pTitleFont != nullptr) DeleteObject(m_pTitleFont);
    if (m_pTextFont != nullptr) DeleteObject(m_pTextFont);
}

INT_PTR CToolsDlg::DoModal() {
    return DialogBoxParamA(m_hInstance, MAKEINTRESOURCEA(IDD_ZENDRADUZOZOVA_DIALOG), nullptr,
                           DialogProc, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CToolsDlg::DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<CToolsDlg*>(lparam);
        SetWindowLongPtrA(window, GWLP_USERDATA, lparam);
        self->m_hWnd = window;
    }
    auto* self = reinterpret_cast<CToolsDlg*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    return self != nullptr ? self->Handle(message, wparam, lparam) : FALSE;
}

INT_PTR CToolsDlg::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog();
        case WM_PAINT:
            OnPaint();
            return TRUE;
        case WM_QUERYDRAGICON:
            return reinterpret_cast<INT_PTR>(m_hIcon);
        case WM_COMMAND:
            OnCommand(LOWORD(wparam), HIWORD(wparam));
            return TRUE;
        case WM_CLOSE:  // the close button, the system menu's Close, Alt+F4
            m_core->OnClose();
            return TRUE;
        case WM_MEASUREITEM: {
            auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
            item->itemHeight = UINT(m_nLogLineHeight);
            return TRUE;
        }
        case WM_DRAWITEM:
            OnDrawLogLine(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
            return TRUE;
        case kPostedWork:
            RunPosted();
            return TRUE;
        case WM_TIMER:
            if (wparam != kLogShowTimer) return FALSE;
            ShowLogRows();
            return TRUE;
        default:
            return FALSE;  // the system command "About" included: the default handling
    }
}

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

BOOL CToolsDlg::OnInitDialog() {
    if (HMENU menu = GetSystemMenu(m_hWnd, FALSE)) {
        char about[256] = {};
        if (LoadStringA(m_hInstance, IDS_ABOUTBOX, about, sizeof about) > 0) {
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            AppendMenuA(menu, MF_STRING, IDM_ABOUTBOX, about);
        }
    }
    SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    // The log's row height: the text font's line.
    if (HDC dc = GetDC(m_hWnd)) {
        HGDIOBJ old = SelectObject(dc, m_pTextFont);
        TEXTMETRICA metrics = {};
        if (GetTextMetricsA(dc, &metrics)) m_nLogLineHeight = int(metrics.tmHeight);
        SelectObject(dc, old);
        ReleaseDC(m_hWnd, dc);
    }
    FitPages();
    // The window opens centred on the screen's work area.
    RECT window = {}, work = {};
    GetWindowRect(m_hWnd, &window);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    SetWindowPos(m_hWnd, nullptr,
                 work.left + (work.right - work.left - (window.right - window.left)) / 2,
                 work.top + (work.bottom - work.top - (window.bottom - window.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_core->ShowStep();
    return FALSE;  // the page has given the focus to its first control
}

void CToolsDlg::FitPages() {
    // The template's size follows the dialog font, the pages' rectangles do not: where the font
    // makes the client area smaller than the pages', the window grows to hold them, and the
    // template's buttons move with its right and bottom edges.
    RECT client = {};
    GetClientRect(m_hWnd, &client);
    const int dx = std::max(0, kPagesWidth - int(client.right));
    const int dy = std::max(0, kPagesHeight - int(client.bottom));
    if (dx == 0 && dy == 0) return;
    RECT window = {};
    GetWindowRect(m_hWnd, &window);
    SetWindowPos(m_hWnd, nullptr, 0, 0, window.right - window.left + dx,
                 window.bottom - window.top + dy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (const int id : {IDC_BACK, IDC_NEXT, IDC_EXIT}) {
        HWND button = GetDlgItem(m_hWnd, id);
        const RECT r = ClientRectOf(m_hWnd, button);
        SetWindowPos(button, nullptr, r.left + dx, r.top + dy, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CToolsDlg::OnPaint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    RECT r;
    GetClientRect(m_hWnd, &r);
    // The white header band in its black frame, the title right-aligned in it.
    SelectObject(dc, m_pTitleFont);
    Rectangle(dc, r.left, r.top, r.right, r.top + kHeaderHeight);
    SIZE size = {};
    GetTextExtentPoint32A(dc, m_strTitle.data(), int(m_strTitle.size()), &size);
    TextOutA(dc, r.right - size.cx - 10, (r.top + kHeaderHeight) / 2 - size.cy / 2,
             m_strTitle.data(), int(m_strTitle.size()));
    // The picture, drawn over the title where they meet.
    HBITMAP picture = LoadBitmapA(m_hInstance, MAKEINTRESOURCEA(IDB_HEADER));
    DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(picture), 0, 6, 6, 0, 0,
               DST_BITMAP | DSS_NORMAL);
    // The gray bottom band, a black line on its top row.
    r.top = r.bottom - kBottomHeight;
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    MoveToEx(dc, 0, r.top, nullptr);
    LineTo(dc, r.right, r.top);
    if (picture != nullptr) DeleteObject(picture);
    EndPaint(m_hWnd, &paint);
}

void CToolsDlg::OnCommand(int id, int code) {
    switch (id) {
        case IDC_NEXT: {
            if (code != BN_CLICKED) return;
            PageInput input;
            if (m_page == WizardPage::kOperation && m_pOperationCombo != nullptr) {
                input.operation = int(SendMessageA(m_pOperationCombo, CB_GETCURSEL, 0, 0));
            }
            if (m_page != WizardPage::kRun && m_pInputEdit != nullptr) {
                input.text = TextOf(m_pInputEdit);
            }
            m_core->OnNext(input);
            return;
        }
        case IDC_BACK:
            if (code == BN_CLICKED) m_core->OnBack();
            return;
        case IDC_EXIT:
            if (code == BN_CLICKED) m_core->OnClose();
            return;
        case IDC_STOP:
            if (code == BN_CLICKED) m_core->OnStop();
            return;
        case IDC_BROWSE:
            if (code == BN_CLICKED && m_pInputEdit != nullptr) {
                m_core->OnBrowse(TextOf(m_pInputEdit));
            }
            return;
        case IDC_OPERATION:
            // The description follows the selection, the keyboard's (the arrows on the closed
            // list) as the mouse's.
            if (code == CBN_CLOSEUP || code == CBN_SELCHANGE) {
                m_core->OnOperationCloseUp(
                    int(SendMessageA(m_pOperationCombo, CB_GETCURSEL, 0, 0)));
            }
            return;
        case IDCANCEL:  // Escape
            m_core->OnEscape();
            return;
        default:
            return;  // IDOK (Enter with no default button enabled) does nothing
    }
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

HWND CToolsDlg::MakeControl(const char* className, int id, const char* text, DWORD style, int x,
                            int y, int width, int height) {
    HWND control =
        CreateWindowExA(0, className, text, style, x, y, width, height, m_hWnd,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), m_hInstance, nullptr);
    SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(m_pTextFont), TRUE);
    return control;
}

void CToolsDlg::DestroyPageControls() {
    for (HWND control : m_pageControls)
        if (control != nullptr) DestroyWindow(control);
    m_pageControls.clear();
}

void CToolsDlg::FocusControl(HWND control) {
    if (control != nullptr)
        SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
}

std::string CToolsDlg::TextOf(HWND control) const {
    std::string text(size_t(GetWindowTextLengthA(control)) + 1, '\0');
    text.resize(size_t(GetWindowTextA(control, text.data(), int(text.size()))));
    return text;
}

int CToolsDlg::LogRows() const {
    size_t rows = m_log->lineCount();
    if (rows > 0 && m_log->line(rows - 1).empty()) --rows;
    return int(std::min<size_t>(rows, 0x7FFFFFFF));
}

void CToolsDlg::ShowPage(const PageValues& values) {
    DestroyPageControls();
    m_pOperationCombo = m_pDescription = m_pInputEdit = m_pLog = nullptr;
    m_page = values.page;
    m_strTitle = values.title;
    InvalidateRect(m_hWnd, nullptr, TRUE);
    switch (values.page) {
        case WizardPage::kOperation: {
            m_pOperationCombo =
                MakeControl("COMBOBOX", IDC_OPERATION, nullptr, kComboStyle, 10, 100, 200, 50);
            for (const std::string& name : values.operations) {
                SendMessageA(m_pOperationCombo, CB_ADDSTRING, 0,
                             reinterpret_cast<LPARAM>(name.c_str()));
            }
            SendMessageA(m_pOperationCombo, CB_SETCURSEL, WPARAM(values.operation), 0);
            m_pDescription =
                MakeControl("STATIC", NextDynamicId(), "", kTextStyle, 10, 130, 400, 70);
            HWND label = MakeControl("STATIC", NextDynamicId(),
                                     "Choose root &folder managed by CVS for processing.",
                                     kTextStyle, 10, 220, 400, 20);
            m_pInputEdit = MakeControl("EDIT", NextDynamicId(), values.folder.c_str(), kEditStyle,
                                       10, 235, 400, 20);
            HWND browse =
                MakeControl("BUTTON", IDC_BROWSE, "Browse", kButtonStyle, 415, 235, 60, 20);
            m_pageControls = {m_pOperationCombo, m_pDescription, label, m_pInputEdit, browse};
            FocusControl(m_pOperationCombo);
            break;
        }
        case WizardPage::kRoot: {
            HWND currentLabel = MakeControl("STATIC", NextDynamicId(),
                                            "&Current CVSROOT: ", kTextStyle, 10, 105, 180, 20);
            HWND current = MakeControl("EDIT", NextDynamicId(), values.currentRoot.c_str(),
                                       kReadOnlyEditStyle, 105, 100, 360, 20);
            HWND newLabel = MakeControl("STATIC", NextDynamicId(), "Ne&w CVSROOT: ", kTextStyle, 10,
                                        135, 180, 20);
            m_pInputEdit = MakeControl("EDIT", NextDynamicId(), values.newRoot.c_str(), kEditStyle,
                                       105, 130, 360, 20);
            // No more than a root may hold; one read longer from the file is shown whole.
            SendMessageA(
                m_pInputEdit, EM_LIMITTEXT,
                WPARAM(std::max<int>(kMaxNewRootChars, GetWindowTextLengthA(m_pInputEdit))), 0);
            m_pageControls = {currentLabel, current, m_pInputEdit, newLabel};
            FocusControl(m_pInputEdit);  // its text selected, as the dialog manager does
            break;
        }
        case WizardPage::kRun: {
            m_log = std::make_unique<LogText>();
            m_pLog = MakeControl("LISTBOX", NextDynamicId(), nullptr, kLogStyle, 0, 79, 480, 200);
            m_listBoxProc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(m_pLog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LogProc)));
            m_pageControls = {m_pLog};
            FocusControl(m_pLog);
            break;
        }
    }
}

void CToolsDlg::SetButtons(const ButtonStates& states) {
    EnableWindow(GetDlgItem(m_hWnd, IDC_BACK), states.back);
    EnableWindow(GetDlgItem(m_hWnd, IDC_NEXT), states.next);
    EnableWindow(GetDlgItem(m_hWnd, IDC_EXIT), states.exit);
    if (states.stop && m_pStopButton == nullptr) {
        // At the left end of the bottom row, level with the template's buttons (y 291 at the
        // pages' own size).
        const RECT back = ClientRectOf(m_hWnd, GetDlgItem(m_hWnd, IDC_BACK));
        m_pStopButton =
            MakeControl("BUTTON", IDC_STOP, "Stop", kButtonStyle, 10, int(back.top), 70, 23);
    } else if (!states.stop && m_pStopButton != nullptr) {
        HWND stop = std::exchange(m_pStopButton, nullptr);
        if (GetFocus() == stop) FocusControl(m_pageControls.empty() ? nullptr : m_pageControls[0]);
        DestroyWindow(stop);
    }
    // The focus never stays on a button that can no longer be pressed: it goes to the page.
    HWND focus = GetFocus();
    if ((focus == nullptr || !IsWindowEnabled(focus)) && !m_pageControls.empty()) {
        FocusControl(m_page == WizardPage::kRoot ? m_pInputEdit : m_pageControls[0]);
    }
}

void CToolsDlg::ShowDescription(const std::string& text) {
    if (m_pDescription != nullptr) SetWindowTextA(m_pDescription, text.c_str());
}

void CToolsDlg::SetInputText(const std::string& text) {
    if (m_pInputEdit != nullptr) SetWindowTextA(m_pInputEdit, text.c_str());
}

bool CToolsDlg::Ask(const std::string& text, const std::string& caption) {
    return MessageBoxA(m_hWnd, text.c_str(), caption.c_str(), MB_ICONQUESTION | MB_YESNO) == IDYES;
}

void CToolsDlg::TellError(const std::string& text, const std::string& caption) {
    MessageBoxA(m_hWnd, text.c_str(), caption.c_str(), MB_ICONERROR | MB_OK);
}

std::optional<std::string> CToolsDlg::PickFolder(const std::string& title,
                                                 const std::string& start) {
    // The folder as "Next >>" takes it (the core has put the home folder for a leading "~"):
    // '/' is a separator, and the picker selects only a full path with '\\' between its names.
    std::string from = start;
    std::replace(from.begin(), from.end(), '/', '\\');
    if (!from.empty()) {
        char full[MAX_PATH] = {};
        const DWORD length = GetFullPathNameA(from.c_str(), MAX_PATH, full, nullptr);
        if (length > 0 && length < MAX_PATH) from = full;
        while (from.size() > 3 && from.back() == '\\')
            from.pop_back();
    }
    const DWORD attributes = GetFileAttributesA(from.c_str());
    const bool folder =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    BROWSEINFOA browse = {};
    browse.hwndOwner = m_hWnd;
    browse.lpszTitle = title.c_str();
    browse.ulFlags = BIF_RETURNONLYFSDIRS;
    browse.lpfn = PickerStarted;
    browse.lParam = folder ? reinterpret_cast<LPARAM>(from.c_str()) : 0;
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderA(&browse);
    if (chosen == nullptr) return std::nullopt;
    char path[MAX_PATH] = {};
    const bool named = SHGetPathFromIDListA(chosen, path);
    CoTaskMemFree(chosen);
    if (!named) return std::nullopt;
    return std::string(path);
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

void CToolsDlg::RunChanged(bool running) {
    // The keyboard stays on the page when "Stop" goes (SetButtons). A run's last lines are on show
    // as it ends.
    if (!running) ShowLogRows();
}

void CToolsDlg::Close(WizardEnd how) {
    EndDialog(m_hWnd, how == WizardEnd::kQuit ? IDOK : IDCANCEL);
}

void CToolsDlg::Post(std::function<void()> work) {
    {
        const std::lock_guard<std::mutex> lock(m_postedLock);
        m_posted.push_back(std::move(work));
    }
    PostMessageA(m_hWnd, kPostedWork, 0, 0);
}

void CToolsDlg::RunPosted() {
    // As much work as was queued by now, in order. Work posted meanwhile comes with a message of
    // its own, and what was sent to the window in between is answered first: a run whose batches
    // come faster than the log shows them never keeps the window from answering.
    size_t queued = 0;
    {
        const std::lock_guard<std::mutex> lock(m_postedLock);
        queued = m_posted.size();
    }
    for (; queued > 0; --queued) {
        std::function<void()> work;
        {
            const std::lock_guard<std::mutex> lock(m_postedLock);
            if (m_posted.empty()) return;  // taken by a message loop that work ran
            work = std::move(m_posted.front());
            m_posted.pop_front();
        }
        work();
    }
}

}  // namespace zendra
