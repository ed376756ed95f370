/*
 * Helpers shared by the GUI tests. They find controls by id or accessible name, print steps and
 * operations readably in gtest failures, press keys, and check the single error prompt recorded by
 * Prompts. HookedDlg forwards each event-pump turn to a test-settable callback and waits out
 * scanning when a run starts. GuiTest creates and shows a fresh dialog per test, and clears
 * Prompts before and after it.
 */
#include "gui_support.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "zendra_prompts.h"

// gtest uses this to print a Step in failure messages. A value outside the three cases prints as
// its number, e.g. Step(7).
void PrintTo(zendra::WizardCore::Step step, std::ostream* os) {
    switch (step) {
        case zendra::WizardCore::Step::kChoose:
            *os << "Step::kChoose";
            return;
        case zendra::WizardCore::Step::kPrepare:
            *os << "Step::kPrepare";
            return;
        case zendra::WizardCore::Step::kRun:
            *os << "Step::kRun";
            return;
    }
    *os << "Step(" << static_cast<int>(step) << ")";
}

// Any operation other than kChangeRoot prints as kCleanTemporaries.
void zendra::PrintTo(Operation operation, std::ostream* os) {
    *os << (operation == Operation::kChangeRoot ? "kChangeRoot" : "kCleanTemporaries");
}

namespace zendra::test {

QComboBox* OperationList(QWidget& dlg) {
    return Ctl<QComboBox>(dlg, kIdOperationCombo);
}

QLabel* Description(QWidget& dlg) {
    return Named<QLabel>(dlg, "Operation description");
}

QLineEdit* InputEdit(QWidget& dlg) {
    // The choose page's folder edit is tried first. When Named finds none, the prepare page's New
    // CVSROOT edit is used, so Start works on either page.
    if (QLineEdit* folder = Named<QLineEdit>(dlg, "Root folder")) return folder;
    return Named<QLineEdit>(dlg, "New CVSROOT");
}

LogView* Log(QWidget& dlg) {
    return Named<LogView>(dlg, "Log");
}

QMenu* WindowMenu(QWidget& dlg) {
    // Only a direct child is searched, whatever its name; the first QMenu found is returned.
    return dlg.findChild<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
}

HookedDlg::HookedDlg(Disk* disk)
    : CToolsDlg(nullptr, disk, [this](int turn) {
          // The turn is stored before the callback runs, so tests can read pumps whether or not
          // onPump is set.
          pumps = turn;
          if (onPump) onPump(turn);
      }) {}

void HookedDlg::RunChanged(bool running) {
    CToolsDlg::RunChanged(running);
    // While a run starts and the core is still scanning, events are processed here. The test
    // therefore resumes only after scanning ends.
    while (running && Core().IsScanning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

std::vector<int> PageIds(const CToolsDlg& dlg) {
    std::vector<int> ids;
    for (const QWidget* control : dlg.PageControls())
        ids.push_back(control->objectName().mid(3).toInt());
    return ids;
}

// Gives Back, Next and Exit as space-separated flags, e.g. "1 1 0" when only Exit is disabled.
std::string ButtonStates(CToolsDlg& dlg) {
    std::string states;
    for (int id : {kIdBack, kIdNext, kIdExit}) {
        if (!states.empty()) states += ' ';
        states += Ctl<QPushButton>(dlg, id)->isEnabled() ? '1' : '0';
    }
    return states;
}

QString Text(const std::string& bytes) {
    return QString::fromUtf8(bytes);
}

void ExpectOneErrorBox(const QString& text) {
    // This requires that exactly one prompt was shown since the last Prompts::reset.
    ASSERT_EQ(Prompts::shown().size(), 1u);
    const Prompts::Shown& box = Prompts::shown()[0];
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.caption, "error");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
}

void PressKey(Qt::Key key) {
    // Enter is sent with the keypad modifier, as the keypad key.
    const Qt::KeyboardModifiers modifiers =
        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyPress(focus, key, modifiers);
    // The release goes to whatever holds focus after the press, since the press may move focus. It
    // is skipped if nothing is focused.
    if (QWidget* now = QApplication::focusWidget()) QTest::keyRelease(now, key, modifiers);
}

void GuiTest::SetUp() {
    Prompts::reset();
    dlg = std::make_unique<HookedDlg>(&disk);
    dlg->Create();
    dlg->show();
}

void GuiTest::TearDown() {
    // The dialog is destroyed before Prompts is cleared, so prompts raised during teardown are
    // discarded too.
    dlg.reset();
    Prompts::reset();
}

void GuiTest::Start(const std::string& folder, zendra::Operation operation) {
    // The list index is the enum value, so the list's order must match Operation.
    OperationList(*dlg)->setCurrentIndex(static_cast<int>(operation));
    InputEdit(*dlg)->setText(Text(folder));
    Ctl<QPushButton>(*dlg, kIdNext)->click();
}

}  // namespace zendra::test
