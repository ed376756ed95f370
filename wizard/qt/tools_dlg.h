// The wizard dialog of ZendraDUZozova: the Qt face of the wizard's core (wizard/core), which
// decides what the steps, the buttons and the runs do. The dialog draws the header and bottom
// bands, holds the page on show (operation_page.h, root_page.h, run_page.h, each made from its
// table in wizard_pages.h) and hands the user's events to the core.
#pragma once

#include <QDialog>
#include <QFont>
#include <QIcon>

#include <memory>
#include <string>
#include <vector>

#include "page.h"
#include "root_page.h"
#include "wizard_core.h"
#include "wizard_face.h"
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

class CToolsDlg : public QDialog, public zendra::WizardFace {
    Q_OBJECT

public:
    // The dialog works on disk, or on the system's file system when it is null; onTurn goes to
    // the core (WizardCore::TurnHook).
    explicit CToolsDlg(QWidget* pParent = nullptr, zendra::Disk* disk = nullptr,
                       zendra::WizardCore::TurnHook onTurn = nullptr);
    ~CToolsDlg() override;

    // Builds the window from its template and shows the first page, then runs it modally.
    int DoModal();
    // Builds the window from its template and shows the first page without running it.
    void Create();

    // The wizard's state and rules, which the window shows.
    zendra::WizardCore& Core() { return m_core; }
    const zendra::WizardCore& Core() const { return m_core; }

    // The header's title font; the window's font (QWidget::font) is the text font of every page
    // control.
    const QFont& TitleFont() const { return *m_pTitleFont; }
    // Controls of the page on show in the order of its list; the page owns them.
    const std::vector<QWidget*>& PageControls() const { return m_pageControls; }
    // The id the next page control without a fixed one takes; never reused.
    int NextCtrlId() const { return m_nNextCtrlId; }

    // The face: what the core shows through the window.
    void ShowPage(const zendra::PageValues& values) override;
    void SetButtons(const zendra::ButtonStates& states) override;
    void ShowDescription(const std::string& text) override;
    void SetInputText(const std::string& text) override;
    bool Ask(const std::string& text, const std::string& caption) override;
    void TellError(const std::string& text, const std::string& caption) override;
    std::optional<std::string> PickFolder(const std::string& title,
                                          const std::string& start) override;
    void AppendLog(std::string_view lines) override;
    void RunChanged(bool running) override;
    void Close(zendra::WizardEnd how) override;
    void Post(std::function<void()> work) override;

protected:
    void paintEvent(QPaintEvent* event) override;  // OnPaint
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Escape: the core ends the wizard at once, except while a run goes on.
    void reject() override;

private:
    // Heights of the header band and of the bottom band.
    static constexpr int kHeaderHeight = zendra::kHeaderHeight;
    static constexpr int kBottomBandHeight = zendra::kBottomBandHeight;

    // Attaches the button members to the template's buttons.
    void DoDataExchange();
    bool OnInitDialog();
    void OnAbout();

    // What a page takes of the dialog.
    zendra::PageHost Host();
    // Deletes the page on show with its controls.
    void DestroyPageControls();
    // Shows page, whose controls the face then reaches through the members below.
    void TakePage(std::unique_ptr<zendra::Page> page);
    // What the page on show holds for "Next >>".
    zendra::PageInput Input() const;
    // Makes the push button that has the focus the default one, "Next >>" when none has it.
    void DefaultFollowsFocus();
    // Puts the focus in the first control of the page on show.
    void FocusPage();

    std::string m_strTitle;  // the header band's, as the page on show has it
    std::unique_ptr<QFont> m_pTitleFont;
    std::unique_ptr<QFont> m_pTextFont;
    int m_nNextCtrlId = zendra::kFirstDynamicId;
    std::vector<QWidget*> m_pageControls;
    // The page on show, and those of its controls the face uses; null once their page is gone.
    std::unique_ptr<zendra::Page> m_page;
    QComboBox* m_pOperationCombo = nullptr;
    QLabel* m_pDescription = nullptr;
    QLineEdit* m_pInputEdit = nullptr;
    zendra::LogView* m_pLog = nullptr;
    QPushButton* m_pStopButton = nullptr;
    QPushButton* m_btnExit = nullptr;
    QPushButton* m_btnBack = nullptr;
    QPushButton* m_btnNext = nullptr;
    QIcon m_hIcon;

    std::unique_ptr<Ui::ZendraDUZozova> m_pTemplate;
    QMenu* m_pSystemMenu = nullptr;
    // Last: it goes first, its run stopped and waited for, while the window is still whole.
    zendra::WizardCore m_core;
};
