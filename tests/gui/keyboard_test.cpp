// The keyboard on the wizard's buttons: Enter and Space press the button that has the focus,
// whichever it is; with the focus anywhere else Enter presses "Next >>". Buttons take the focus
// as the user gives it: Tab for the template's buttons, a mouse click for Browse and Stop.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "gui_support.h"
#include "zendra_prompts.h"

namespace zendra::test {
namespace {

QPushButton* Button(CToolsDlg& dlg, int id) {
    return Ctl<QPushButton>(dlg, id);
}

// Moves the focus with Tab until it reaches the button; false when it never does.
bool TabTo(CToolsDlg& dlg, int id) {
    QApplication::setActiveWindow(&dlg);
    QPushButton* target = Button(dlg, id);
    for (int i = 0; i < 10; ++i) {
        if (QApplication::focusWidget() == target) return true;
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &dlg, Qt::Key_Tab);
    }
    return false;
}

// The one default button of the dialog on show is the push button that has the focus, else
// "Next >>".
void ExpectDefaultFollowsFocus(CToolsDlg& dlg) {
    if (!dlg.isVisible()) return;
    auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
    QPushButton* expected = focused ? focused : Button(dlg, CToolsDlg::kIdNext);
    for (QPushButton* button : dlg.findChildren<QPushButton*>())
        EXPECT_EQ(button->isDefault(), button == expected) << button->text().toStdString();
}

// The texts of the message boxes shown so far.
std::vector<QString> Shown() {
    std::vector<QString> texts;
    for (const Prompts::Shown& box : Prompts::shown())
        texts.push_back(box.text);
    return texts;
}

class KeyTest : public GuiTest, public ::testing::WithParamInterface<Qt::Key> {
protected:
    // A tree with one temporary file, typed into the Operation page with the cleanup chosen.
    std::string ChooseCleanup() {
        std::string t = tmp / "tree";
        WriteFile(t + "/.#.a", "x");
        dlg->m_pOperationCombo->setCurrentIndex(1);
        dlg->m_pInputEdit->setText(Text(t));
        return t;
    }

    // A working copy whose Root page is on show.
    std::string ShowRootPage() {
        std::string w = tmp / "wc";
        WriteFile(w + "/CVS/Root", "old\n");
        Start(w, 0);
        EXPECT_EQ(dlg->m_nStep, 1);
        return w;
    }
};

TEST_P(KeyTest, ExitOnTheOperationPageAsksBeforeAnythingIsDone) {
    const std::string t = ChooseCleanup();
    ASSERT_TRUE(TabTo(*dlg, CToolsDlg::kIdExit));
    Prompts::setNextAnswer(QMessageBox::No);
    PressKey(GetParam());
    ExpectDefaultFollowsFocus(*dlg);

    EXPECT_EQ(Shown(), std::vector<QString>{"Quit CVS tools?"});
    EXPECT_EQ(dlg->m_nStep, 0);
    EXPECT_TRUE(Exists(t + "/.#.a"));
    EXPECT_TRUE(dlg->isVisible());

    Prompts::setNextAnswer(QMessageBox::Yes);
    PressKey(GetParam());
    ExpectDefaultFollowsFocus(*dlg);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(Exists(t + "/.#.a"));
}

TEST_P(KeyTest, BrowseFocusedByAClickOpensThePickerAgain) {
    ChooseCleanup();
    QApplication::setActiveWindow(dlg.get());
    Prompts::setNextFolder(QString());
    QTest::mouseClick(Button(*dlg, CToolsDlg::kIdBrowse), Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), Button(*dlg, CToolsDlg::kIdBrowse));

    Prompts::setNextFolder("/some/where");
    PressKey(GetParam());
    ExpectDefaultFollowsFocus(*dlg);
    EXPECT_EQ(Prompts::pickerTitles().size(), 2u);
    EXPECT_EQ(dlg->m_pInputEdit->text(), "/some/where");
    EXPECT_EQ(dlg->m_nStep, 0);
    EXPECT_TRUE(Prompts::shown().empty());
}

TEST_P(KeyTest, NextOnTheOperationPageStartsTheCleanup) {
    const std::string t = ChooseCleanup();
    ASSERT_TRUE(TabTo(*dlg, CToolsDlg::kIdNext));
    PressKey(GetParam());
    ExpectDefaultFollowsFocus(*dlg);
    EXPECT_EQ(dlg->m_nStep, 1);
    EXPECT_FALSE(Exists(t + "/.#.a"));
}

TEST_P(KeyTest, BackOnTheRootPageGoesBackWithoutChangingTheRoot) {
    const std::string w = ShowRootPage();
    dlg->m_pInputEdit->setText("/new");
    ASSERT_TRUE(TabTo(*dlg, CToolsDlg::kIdBack));
    PressKey(GetParam());
    ExpectDefaultFollowsFocus(*dlg);
    EXPECT_EQ(dlg->m_nStep, 0);
    EXPECT_EQ(ReadFile(w + "/CVS/Root"), "old\n");
    EXPECT_TRUE(Prompts::shown().empty());
}

TEST_P(KeyTest, NextOnTheRootPageChangesTheRoot) {
    const std::string w = ShowRootPage();
    dlg->m_pInputEdit->setText("/new");
    ASSERT_TRUE(TabTo(*dlg, CToolsDlg::kIdNext));
    PressKey(GetParam());
    ExpectDefaultFollowsFocus(*dlg);
    EXPECT_EQ(dlg->m_nStep, 2);
    EXPECT_EQ(ReadFile(w + "/CVS/Root"), "/new");
}

TEST_P(KeyTest, ExitOnTheRootPageAsksAndNoLeavesTheRootAsItWas) {
    const std::string w = ShowRootPage();
    dlg->m_pInputEdit->setText("/new");
    ASSERT_TRUE(TabTo(*dlg, CToolsDlg::kIdExit));
    Prompts::setNextAnswer(QMessageBox::No);
    PressKey(GetParam());
    ExpectDefaultFollowsFocus(*dlg);
    EXPECT_EQ(Shown(), std::vector<QString>{"Quit CVS tools?"});
    EXPECT_EQ(dlg->m_nStep, 1);
    EXPECT_EQ(dlg->m_pInputEdit->text(), "/new");
    EXPECT_EQ(ReadFile(w + "/CVS/Root"), "old\n");
}

TEST_P(KeyTest, StopFocusedByAClickAsksAgainAndEndsTheRun) {
    const std::string t = tmp / "tree";
    for (const char* file : {"d1/.#.a", "d2/.#.b", "d3/.#.c"})
        WriteFile(t + "/" + file, "x");
    bool focused = false;
    dlg->onPump = [&](int call) {
        if (call != 1) return;
        QPushButton* stop = Button(*dlg, CToolsDlg::kIdStop);
        ASSERT_NE(stop, nullptr);
        QApplication::setActiveWindow(dlg.get());
        Prompts::setNextAnswer(QMessageBox::No);
        QTest::mouseClick(stop, Qt::LeftButton);
        focused = QApplication::focusWidget() == stop;
        Prompts::setNextAnswer(QMessageBox::Yes);
        PressKey(GetParam());
        ExpectDefaultFollowsFocus(*dlg);
        EXPECT_TRUE(dlg->m_bStop);
    };
    Start(t, 1);

    EXPECT_TRUE(focused);
    ExpectDefaultFollowsFocus(*dlg);
    EXPECT_EQ(Shown(), (std::vector<QString>{"Abort operation?", "Abort operation?"}));
    // Stopped before the first folder below the tree was entered.
    EXPECT_EQ(ListTree(t),
              (std::vector<std::string>{"d1/", "d1/.#.a", "d2/", "d2/.#.b", "d3/", "d3/.#.c"}));
}

TEST_P(KeyTest, BackAndExitAfterARunPressTheFocusedOne) {
    const std::string t = ChooseCleanup();
    ASSERT_TRUE(TabTo(*dlg, CToolsDlg::kIdNext));
    PressKey(GetParam());
    ExpectDefaultFollowsFocus(*dlg);
    ASSERT_EQ(dlg->m_nStep, 1);

    ASSERT_TRUE(TabTo(*dlg, CToolsDlg::kIdExit));
    Prompts::setNextAnswer(QMessageBox::No);
    PressKey(GetParam());
    ExpectDefaultFollowsFocus(*dlg);
    EXPECT_EQ(Shown(), std::vector<QString>{"Quit CVS tools?"});
    EXPECT_EQ(dlg->m_nStep, 1);

    ASSERT_TRUE(TabTo(*dlg, CToolsDlg::kIdBack));
    PressKey(GetParam());
    ExpectDefaultFollowsFocus(*dlg);
    EXPECT_EQ(dlg->m_nStep, 0);
    EXPECT_EQ(dlg->m_pInputEdit->text(), Text(t));
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTest,
                         ::testing::Values(Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space),
                         [](const ::testing::TestParamInfo<Qt::Key>& info) {
                             return info.param == Qt::Key_Return  ? std::string("Return")
                                    : info.param == Qt::Key_Enter ? std::string("KeypadEnter")
                                                                  : std::string("Space");
                         });

using KeyboardTest = GuiTest;

TEST_F(KeyboardTest, AFocusedButtonIsTheDefaultOnlyWhileItHasTheFocus) {
    const std::string w = tmp / "wc";
    WriteFile(w + "/CVS/Root", "old\n");
    QApplication::setActiveWindow(dlg.get());
    QPushButton* next = Button(*dlg, CToolsDlg::kIdNext);

    // Browse, clicked, then the folder edit, clicked: Return there presses "Next >>".
    Prompts::setNextFolder(Text(w));
    QTest::mouseClick(Button(*dlg, CToolsDlg::kIdBrowse), Qt::LeftButton);
    EXPECT_TRUE(Button(*dlg, CToolsDlg::kIdBrowse)->isDefault());
    EXPECT_FALSE(next->isDefault());
    QTest::mouseClick(dlg->m_pInputEdit, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), dlg->m_pInputEdit);
    EXPECT_TRUE(next->isDefault());
    EXPECT_FALSE(Button(*dlg, CToolsDlg::kIdBrowse)->isDefault());
    PressKey(Qt::Key_Return);
    ASSERT_EQ(dlg->m_nStep, 1);

    // "<< Back" reached by Tab, then the new-root edit, clicked.
    ASSERT_TRUE(TabTo(*dlg, CToolsDlg::kIdBack));
    EXPECT_TRUE(Button(*dlg, CToolsDlg::kIdBack)->isDefault());
    EXPECT_FALSE(next->isDefault());
    QTest::mouseClick(dlg->m_pInputEdit, Qt::LeftButton);
    EXPECT_TRUE(next->isDefault());
    EXPECT_FALSE(Button(*dlg, CToolsDlg::kIdBack)->isDefault());
    dlg->m_pInputEdit->setText("/new");
    PressKey(Qt::Key_Enter);
    EXPECT_EQ(dlg->m_nStep, 2);
    EXPECT_EQ(ReadFile(w + "/CVS/Root"), "/new");
    EXPECT_TRUE(Prompts::shown().empty());
}

}  // namespace
}  // namespace zendra::test
