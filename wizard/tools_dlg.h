// The wizard dialog of ZendraDUZozova: the window, its pages and steps over the working-copy
// operations of CToolsCore.
#pragma once

#include <QDialog>
#include <QIcon>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tools_core.h"

class QComboBox;
class QFont;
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
    static constexpr int kIdExit = 1002;
    static constexpr int kIdOperationCombo = 1004;
    static constexpr int kIdBack = 1006;
    static constexpr int kIdNext = 1007;
    static constexpr int kIdBrowse = 1008;
    static constexpr int kIdStop = 1009;

    // Heights of the header band and of the bottom band.
    static constexpr int kHeaderHeight = 80;
    static constexpr int kBottomBandHeight = 45;

    // Longest folder text taken: the longest path the system accepts (PATH_MAX less the NUL).
    static constexpr int kMaxFolderBytes = 4095;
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
    int m_nStep = 0;
    int m_nNextCtrlId = 3000;
    std::string m_strTitle;

    // Controls of the page on show, owned by the dialog, in registration order.
    std::vector<QWidget*> m_pageControls;
    QFont* m_pTitleFont = nullptr;
    QFont* m_pTextFont = nullptr;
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
    // Focus changes of the push buttons: see DefaultFollowsFocus.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* MakeLabel(const char* text, int x, int y, int w, int h);
    QLineEdit* MakeEdit(bool readOnly, int x, int y, int w, int h);
    void PlaceControl(QWidget* control, int id, int x, int y, int w, int h);
    void BuildOperationPage();
    void BuildRootPage();
    void SetTitle(std::string title);
    void RunOperation(bool changeRoot);
    // Makes the push button that has the focus the default one, "Next >>" when none has it.
    void DefaultFollowsFocus();
    // Has the button's focus changes followed by the default button.
    void WatchFocus(QPushButton* button);

    std::unique_ptr<Ui::ZendraDUZozova> m_pTemplate;
    QMenu* m_pSystemMenu = nullptr;
    bool m_bScanning = false;
    std::chrono::steady_clock::time_point m_nextPump;
};
