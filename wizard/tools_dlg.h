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

    void AppendLog(std::string_view text) override;
    void PumpEvents() override;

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

private:
    std::unique_ptr<Ui::ZendraDUZozova> m_pTemplate;
    std::chrono::steady_clock::time_point m_nextPump;
};
