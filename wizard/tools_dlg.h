// The wizard dialog of ZendraDUZozova: the window, its pages and steps over the working-copy
// engine, which it holds.
//
// tools_dlg.cpp holds the steps and the window. The dialog shows one page at a time, an object of
// its own (operation_page.h, root_page.h, run_page.h) made from its table in wizard_pages.h.
#pragma once

#include <QDialog>
#include <QFont>
#include <QIcon>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine.h"
#include "job.h"
#include "page.h"
#include "root_page.h"
#include "wizard_pages.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
namespace Ui {
class ZendraDUZozova;
}

namespace zendra {
class LogView;
}

class CToolsDlg : public QDialog, private zendra::Observer {
    Q_OBJECT

public:
    // The operations, in the order the operation list shows them.
    static constexpr zendra::Operation kChangeRoot = zendra::Operation::kChangeRoot;
    static constexpr zendra::Operation kCleanTemporaries = zendra::Operation::kCleanTemporaries;

    // Fixed control ids; every other page control takes m_nNextCtrlId.
    static constexpr int kIdExit = zendra::kIdExit;
    static constexpr int kIdOperationCombo = zendra::kIdOperationCombo;
    static constexpr int kIdBack = zendra::kIdBack;
    static constexpr int kIdNext = zendra::kIdNext;
    static constexpr int kIdBrowse = zendra::kIdBrowse;
    static constexpr int kIdStop = zendra::kIdStop;

    // The steps. A change of root goes through all three (choose, prepare, run); the cleanup
    // goes from choosing straight to its run, and "<< Back" goes back the same way.
    enum class Step { kChoose, kPrepare, kRun };

    // Heights of the header band and of the bottom band.
    static constexpr int kHeaderHeight = 80;
    static constexpr int kBottomBandHeight = 45;

    // Longest new root typed.
    static constexpr int kMaxNewRootChars = zendra::RootPage::kMaxNewRootChars;

    // The dialog works on disk, or on the system's file system when it is null.
    explicit CToolsDlg(QWidget* pParent = nullptr, zendra::Disk* disk = nullptr);
    ~CToolsDlg() override;

    // Builds the window from its template and initialises it, then runs it modally.
    int DoModal();
    // Builds the window from its template and initialises it without running it.
    void Create();

    // Deletes the page on show with its controls and empties m_pageControls.
    void DestroyPageControls();

    // Steps and navigation.
    void ShowStep();
    bool ValidateStep();
    void OnBack();
    void OnNext();
    void OnStop();
    void OnBrowse();
    void OnOperationCloseUp();

    // The window.
    void OnExit();
    void OnClose();
    void OnAbout();
    // The window menu offered on the header band (Minimize, Close, About).
    QMenu* SystemMenu() const { return m_pSystemMenu; }
    // True from the start of a walk until it has returned, a confirmed stop notwithstanding.
    bool IsScanning() const { return m_bScanning; }
    // The header's title font, and the text font of the window and of every page control.
    const QFont& TitleFont() const { return *m_pTitleFont; }
    const QFont& TextFont() const { return *m_pTextFont; }

    // The walk of a run over path, for the operation m_nOperation: one log line per folder and
    // per file acted on; m_nDone, m_nSkipped and m_nErrors count what it did.
    void ScanFolder(std::string path);
    // Rewrites one Root file when its first line equals m_strCurrentRoot; logs the verdict.
    void RewriteRootFile(std::string path);
    // The first line of a text file, line feed included, CR LF read as a line feed.
    std::string ReadFirstLine(std::string path);
    // Replaces a file's content with text, a line feed written as CR LF. False when the file was
    // left as it was.
    bool WriteText(std::string path, std::string text);

    // Appends text to the log pane. Every line ends with "\r\n".
    void AppendLog(std::string_view text);
    // Runs pending events, at most every 25 ms however often it is called; a walk calls it before
    // every entry.
    virtual void PumpEvents();

    // Fixed names.
    const std::string m_strRootSubpath;   // "cvs/root"
    const std::string m_strRootFileName;  // "root"
    const std::string m_strTempPrefix;    // ".#."
    const std::string m_strCvsDirName;    // "cvs"

    // What the next run does, and what the last one did.
    zendra::Operation m_nOperation = kChangeRoot;
    std::string m_strCurrentRoot;
    std::string m_strNewRoot;
    std::string m_strFolder;
    int m_nDone = 0;
    int m_nSkipped = 0;
    int m_nErrors = 0;
    // False while a walk runs; set by a confirmed stop.
    bool m_bStop = true;
    // Requests to the file system a run keeps in flight.
    int m_nJobs = zendra::kDefaultJobs;

    // Names of the operations, by their index.
    std::vector<std::string> m_operations;
    Step m_nStep = Step::kChoose;
    int m_nNextCtrlId = 3000;
    std::string m_strTitle;

    // Controls of the page on show in registration order; the page owns them.
    std::vector<QWidget*> m_pageControls;

protected:
    void paintEvent(QPaintEvent* event) override;  // OnPaint
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Escape: ends the wizard at once, except while a walk runs.
    void reject() override;

private:
    // Attaches the button members to the template's buttons.
    void DoDataExchange();
    bool OnInitDialog();

    // What a page takes of the dialog.
    zendra::PageHost Host();
    // Shows page, whose controls the steps then reach through the members below.
    void TakePage(std::unique_ptr<zendra::Page> page);
    // Builds the Run page.
    void CreateLogPane();
    // The step that "Next >>" and "<< Back" lead to from the one on show.
    Step NextStep() const;
    Step PreviousStep() const;
    void SetTitle(std::string title);
    void RunOperation();
    // The job the members describe.
    zendra::Job MakeJob() const;

    // What a run tells: its log lines go to the log pane.
    void OnFolder(std::string_view path) override;
    void OnVerdict(zendra::Verdict verdict, std::string_view path,
                   const std::error_code& error) override;
    bool ShouldStop() override;
    void Idle() override { PumpEvents(); }
    // Makes the push button that has the focus the default one, "Next >>" when none has it.
    void DefaultFollowsFocus();
    // Puts the focus in the first control of the page on show (see ShowStep).
    void FocusPage();

    zendra::Engine m_engine;
    std::string m_line;  // the log line being formed
    std::unique_ptr<QFont> m_pTitleFont;
    std::unique_ptr<QFont> m_pTextFont;
    // The page on show, and those of its controls the steps use; null once their page is gone.
    std::unique_ptr<zendra::Page> m_page;
    QComboBox* m_pOperationCombo = nullptr;
    QLabel* m_pDescription = nullptr;
    QLineEdit* m_pInputEdit = nullptr;
    QPushButton* m_pBrowseButton = nullptr;
    zendra::LogView* m_pLog = nullptr;
    QPushButton* m_pStopButton = nullptr;
    QPushButton* m_btnExit = nullptr;
    QPushButton* m_btnBack = nullptr;
    QPushButton* m_btnNext = nullptr;
    QIcon m_hIcon;

    std::unique_ptr<Ui::ZendraDUZozova> m_pTemplate;
    QMenu* m_pSystemMenu = nullptr;
    bool m_bScanning = false;
    std::chrono::steady_clock::time_point m_nextPump;
};
