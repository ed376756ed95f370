// The wizard dialog of ZendraDUZozova: the window, its pages and steps over the working-copy
// engine, which it holds.
//
// tools_dlg.cpp holds the steps and the window; wizard_pages.cpp builds and tears down the pages
// that wizard_pages.h describes.
#pragma once

#include <QDialog>
#include <QFont>
#include <QIcon>

#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine.h"
#include "job.h"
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

    // The steps. A change of root has three (choose, prepare, run), the cleanup two (choose,
    // run); the step number alone does not tell which page step 1 shows.
    enum Step {
        kStepChoose = 0,
        kStepPrepare = 1,     // a change of root: the Root page
        kStepRunCleanup = 1,  // the cleanup: its run
        kStepRunChange = 2,   // a change of root: its run
    };

    // Heights of the header band and of the bottom band.
    static constexpr int kHeaderHeight = 80;
    static constexpr int kBottomBandHeight = 45;

    // Longest new root typed.
    static constexpr int kMaxNewRootChars = 999;

    // The dialog works on disk, or on the system's file system when it is null.
    explicit CToolsDlg(QWidget* pParent = nullptr, zendra::Disk* disk = nullptr);
    ~CToolsDlg() override;

    // Builds the window from its template and initialises it, then runs it modally.
    int DoModal();
    // Builds the window from its template and initialises it without running it.
    void Create();

    // Attaches the button members to the template's buttons.
    void DoDataExchange();
    bool OnInitDialog();

    // Pages.
    void DestroyPageControls();
    void CreateLogPane();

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

    // Names of the operations, by their index.
    std::vector<std::string> m_operations;
    int m_nStep = kStepChoose;
    int m_nNextCtrlId = 3000;
    std::string m_strTitle;

    // Controls of the page on show, owned by the dialog, in registration order.
    std::vector<QWidget*> m_pageControls;
    std::unique_ptr<QFont> m_pTitleFont;
    std::unique_ptr<QFont> m_pTextFont;
    // The controls of the page on show that the steps use; null once their page is gone.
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

protected:
    void paintEvent(QPaintEvent* event) override;  // OnPaint
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Escape: ends the wizard at once, except while a walk runs.
    void reject() override;

private:
    // Makes the controls of a page in table order and registers them in list order.
    void BuildPage(std::span<const zendra::PageControl> page);
    QWidget* MakeControl(const zendra::PageControl& control);
    // Keeps a control made for its role and does what that role needs once it exists.
    void TakeControl(zendra::PageControl::Role role, QWidget* control);
    void SetTitle(std::string title);
    void RunOperation();
    // The job the members describe.
    zendra::Job MakeJob() const;
    // Takes the counters of a run's outcome.
    void TakeCounts(const zendra::Outcome& outcome);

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
    std::unique_ptr<Ui::ZendraDUZozova> m_pTemplate;
    QMenu* m_pSystemMenu = nullptr;
    QLineEdit* m_pCurrentRootEdit = nullptr;
    bool m_bScanning = false;
    std::chrono::steady_clock::time_point m_nextPump;
};
