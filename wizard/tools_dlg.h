// The wizard dialog of ZendraDUZozova: the window, its pages and steps over the working-copy
// operations of CToolsCore.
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

#include "tools_core.h"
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

class CToolsDlg : public QDialog, public zendra::CToolsCore {
    Q_OBJECT

public:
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

    void AppendLog(std::string_view text) override;
    void PumpEvents() override;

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
    // Makes the push button that has the focus the default one, "Next >>" when none has it.
    void DefaultFollowsFocus();
    // Puts the focus in the first control of the page on show (see ShowStep).
    void FocusPage();

    std::unique_ptr<Ui::ZendraDUZozova> m_pTemplate;
    QMenu* m_pSystemMenu = nullptr;
    QLineEdit* m_pCurrentRootEdit = nullptr;
    bool m_bScanning = false;
    std::chrono::steady_clock::time_point m_nextPump;
};
