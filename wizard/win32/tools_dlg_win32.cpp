#include "tools_dlg_win32.h"

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <utility>

#include "page_win32.h"
#include "resource.h"
#include "wizard_pages.h"

namespace zendra {

namespace {

// Work handed to the window's thread: the handler runs everything queued, in order.
constexpr UINT kPostedWork = WM_APP + 1;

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
      m_nNextCtrlId(kFirstDynamicId),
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
    r.top = r.bottom - kBottomBandHeight;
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
        case kIdStop:
            if (code == BN_CLICKED) m_core->OnStop();
            return;
        case kIdBrowse:
            if (code == BN_CLICKED && m_pInputEdit != nullptr) {
                m_core->OnBrowse(TextOf(m_pInputEdit));
            }
            return;
        case kIdOperationCombo:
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

Win32PageHost CToolsDlg::Host() {
    return {m_hWnd, m_hInstance, m_pTextFont, &m_nNextCtrlId};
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

void CToolsDlg::ShowPage(const PageValues& values) {
    DestroyPageControls();
    m_pOperationCombo = m_pDescription = m_pInputEdit = m_pLog = nullptr;
    m_page = values.page;
    m_strTitle = values.title;
    InvalidateRect(m_hWnd, nullptr, TRUE);
    const Win32Page page(Host(), PageTable(values.page));
    m_pageControls = page.List();
    switch (values.page) {
        case WizardPage::kOperation: {
            m_pOperationCombo = page.Control(Role::kOperationCombo);
            for (const std::string& name : values.operations) {
                SendMessageA(m_pOperationCombo, CB_ADDSTRING, 0,
                             reinterpret_cast<LPARAM>(name.c_str()));
            }
            SendMessageA(m_pOperationCombo, CB_SETCURSEL, WPARAM(values.operation), 0);
            m_pDescription = page.Control(Role::kDescription);
            m_pInputEdit = page.Control(Role::kFolderEdit);
            SetWindowTextA(m_pInputEdit, values.folder.c_str());
            FocusControl(m_pOperationCombo);
            break;
        }
        case WizardPage::kRoot: {
            SetWindowTextA(page.Control(Role::kCurrentRootEdit), values.currentRoot.c_str());
            m_pInputEdit = page.Control(Role::kNewRootEdit);
            SetWindowTextA(m_pInputEdit, values.newRoot.c_str());
            // No more than a root may hold; one read longer from the file is shown whole.
            SendMessageA(
                m_pInputEdit, EM_LIMITTEXT,
                WPARAM(std::max<int>(kMaxNewRootChars, GetWindowTextLengthA(m_pInputEdit))), 0);
            FocusControl(m_pInputEdit);  // its text selected, as the dialog manager does
            break;
        }
        case WizardPage::kRun: {
            m_log = std::make_unique<LogText>();
            m_pLog = page.Control(Role::kLog);
            m_listBoxProc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(m_pLog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LogProc)));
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
        // On the row of the template's buttons, wherever the dialog font has put them.
        const RECT back = ClientRectOf(m_hWnd, GetDlgItem(m_hWnd, IDC_BACK));
        m_pStopButton = MakePageControl(Host(), *ControlOf(kRunPage, Role::kStopButton),
                                        int(back.top) - kButtonRowTop);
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
