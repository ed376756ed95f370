// The wizard's window on the Win32 API (the -A functions): dialog template 102 run modally by one
// dialog procedure, the face of the wizard core on Windows. The window shows what the core tells
// and hands the user's events to it; it decides nothing that the core decides.
//
// It paints the header band (title and picture) and the bottom band, makes the page controls at
// run time from the pages' tables (page_win32.h), and holds a run's log (log_pane_win32.cpp) in
// a list box without data of its own (LBS_NODATA, owner-drawn): the lines live in one LogText,
// the list box holds their number, and only the rows on screen are drawn, so that an append
// touches nothing already there (an edit control keeps its whole text as one block that each
// append moves and lays out again). The list box takes the number of lines at most every 100 ms:
// under Wine each update repaints rows and scroll bar, which takes longer than the core's batches
// come apart. The last lines of a burst follow on a timer, a run's last lines as it ends.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "log_text.h"
#include "page_win32.h"
#include "wizard_core.h"
#include "wizard_face.h"

namespace zendra {

class CToolsDlg final : public WizardFace {
public:
    CToolsDlg();
    ~CToolsDlg() override;
    CToolsDlg(const CToolsDlg&) = delete;
    CToolsDlg& operator=(const CToolsDlg&) = delete;

    // Runs the wizard until its window has gone; IDOK after "Quit CVS tools?", IDCANCEL after
    // Escape, -1 when the window could not be made.
    INT_PTR DoModal();

    // The wizard's state, which the program sets before DoModal (the folder of its command line).
    WizardCore& Core() { return *m_core; }

    // WizardFace.
    void ShowPage(const PageValues& values) override;
    void SetButtons(const ButtonStates& states) override;
    void ShowDescription(const std::string& text) override;
    void SetInputText(const std::string& text) override;
    bool Ask(const std::string& text, const std::string& caption) override;
    void TellError(const std::string& text, const std::string& caption) override;
    std::optional<std::string> PickFolder(const std::string& title,
                                          const std::string& start) override;
    void AppendLog(std::string_view lines) override;
    void RunChanged(bool running) override;
    void Close(WizardEnd how) override;
    void Post(std::function<void()> work) override;

private:
    // The timer that shows the last lines of a burst in the log.
    static constexpr UINT_PTR kLogShowTimer = 1;

    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    // The log pane's own procedure, over the list box's: it answers WM_GETTEXT and
    // WM_GETTEXTLENGTH with the log's text, as an edit control would, for screen readers and
    // other programs.
    static LRESULT CALLBACK LogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    INT_PTR Handle(UINT message, WPARAM wparam, LPARAM lparam);

    BOOL OnInitDialog();
    // Grows the window where its client area is smaller than the pages' (the dialog font's
    // doing), moving the template's buttons with its edges.
    void FitPages();
    void OnPaint();
    void OnCommand(int id, int code);
    void OnDrawLogLine(const DRAWITEMSTRUCT& item);
    // The log's rows selected all; the rows selected put on the clipboard, a line each ending in
    // CR LF; the log's context menu ("Copy", "Select All") at the point at (screen coordinates,
    // or -1 from the keyboard).
    void SelectAllLog();
    void CopyLog();
    void ShowLogMenu(LPARAM at);
    void RunPosted();

    // What a page takes of the window.
    Win32PageHost Host();
    void DestroyPageControls();
    // The page's first control takes the focus (the dialog manager's way, which also moves the
    // default push button).
    void FocusControl(HWND control);
    std::string TextOf(HWND control) const;
    // The log's rows: its lines, less an empty last one (the end of the last line).
    int LogRows() const;
    // Brings the list box up to the lines of the log: their number, the horizontal range, and
    // the end kept on show when it was.
    void ShowLogRows();

    HWND m_hWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;
    HICON m_hIcon = nullptr;
    HFONT m_pTitleFont = nullptr;
    HFONT m_pTextFont = nullptr;
    std::string m_strTitle;
    int m_nNextCtrlId;
    WizardPage m_page = WizardPage::kOperation;
    std::vector<HWND> m_pageControls;  // in the page's list order
    HWND m_pOperationCombo = nullptr;
    HWND m_pDescription = nullptr;
    HWND m_pInputEdit = nullptr;  // the folder edit, or the new root's edit
    HWND m_pLog = nullptr;
    HWND m_pStopButton = nullptr;
    WNDPROC m_listBoxProc = nullptr;
    int m_nLogLineHeight = 13;
    ULONGLONG m_nLogShownAt = 0;  // GetTickCount64 when the list box last took the log's rows
    bool m_bLogShowDue = false;   // lines came since, and the timer will show them
    std::unique_ptr<LogText> m_log;

    std::mutex m_postedLock;
    std::deque<std::function<void()>> m_posted;

    // Made last and destroyed first: a run it still has is stopped and waited for while the
    // window's members live.
    std::unique_ptr<WizardCore> m_core;
};

}  // namespace zendra
