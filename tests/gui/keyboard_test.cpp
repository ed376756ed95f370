// The keyboard on the wizard: Enter and Space press the button that has the focus, whichever it
// is; with the focus anywhere else Enter presses "Next >>". Tab and the texts' mnemonics reach
// every control that takes input, and the wizard can be gone through with the keyboard alone.
#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <set>

#include "gui_support.h"
#include "log_view.h"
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
    QPushButton* expected = focused ? focused : Button(dlg, kIdNext);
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
        OperationList(*dlg)->setCurrentIndex(Index(Operation::kCleanTemporaries));
        InputEdit(*dlg)->setText(Text(t));
        return t;
    }

    // A working copy whose Root page is on show.
    std::string ShowRootPage() {
        std::string w = tmp / "wc";
        WriteFile(w + "/CVS/Root", "old\n");
        Start(w, Operation::kChangeRoot);
        EXPECT_EQ(dlg->Core().CurrentStep(), Step::kPrepare);
        return w;
    }
};

TEST_P(KeyTest, ExitOnTheOperationPageAsksBeforeAnythingIsDone) {
    const std::string t = ChooseCleanup();
    ASSERT_TRUE(TabTo(*dlg, kIdExit));
    Prompts::setNextAnswer(QMessageBox::No);
    PressKey(GetParam());
    ExpectDefaultFollowsFocus(*dlg);

    EXPECT_EQ(Shown(), std::vector<QString>{"Quit CVS tools?"});
    EXPECT_EQ(dlg->Core().CurrentStep(), Step::kChoose);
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
    QTest::mouseClick(Button(*dlg, kIdBrowse), Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), Button(*dlg, kIdBrowse));

    Prompts::setNextFolder("/some/where");
    PressKey(GetParam());
    ExpectDefaultFollowsFocus(*dlg);
    EXPECT_EQ(Prompts::pickerTitles().size(), 2u);
    EXPECT_EQ(InputEdit(*dlg)->text(), "/some/where");
    EXPECT_EQ(dlg->Core().CurrentStep(), Step::kChoose);
    EXPECT_TRUE(Prompts::shown().empty());
}

TEST_P(KeyTest, NextOnTheOperationPageStartsTheCleanup) {
    const std::string t = ChooseCleanup();
    ASSERT_TRUE(TabTo(*dlg, kIdNext));
    PressKey(GetParam());
    ExpectDefaultFollowsFocus(*dlg);
    EXPECT_EQ(dlg->Core().CurrentStep(), Step::kRun);
    EXPECT_FALSE(Exists(t + "/.#.a"));
}

TEST_P(KeyTest, BackOnTheRootPageGoesBackWithoutChangingTheRoot) {
    const std::string w = ShowRootPage();
    InputEdit(*dlg)->setText("/new");
    ASSERT_TRUE(TabTo(*dlg, kIdBack));
    PressKey(GetParam());
    ExpectDefaultFollowsFocus(*dlg);
    EXPECT_EQ(dlg->Core().CurrentStep(), Step::kChoose);
    EXPECT_EQ(ReadFile(w + "/CVS/Root"), "old\n");
    EXPECT_TRUE(Prompts::shown().empty());
}

TEST_P(KeyTest, NextOnTheRootPageChangesTheRoot) {
    const std::string w = ShowRootPage();
    InputEdit(*dlg)->setText("/new");
    ASSERT_TRUE(TabTo(*dlg, kIdNext));
    PressKey(GetParam());
    ExpectDefaultFollowsFocus(*dlg);
    EXPECT_EQ(dlg->Core().CurrentStep(), Step::kRun);
    EXPECT_EQ(ReadFile(w + "/CVS/Root"), "/new");
}

TEST_P(KeyTest, ExitOnTheRootPageAsksAndNoLeavesTheRootAsItWas) {
    const std::string w = ShowRootPage();
    InputEdit(*dlg)->setText("/new");
    ASSERT_TRUE(TabTo(*dlg, kIdExit));
    Prompts::setNextAnswer(QMessageBox::No);
    PressKey(GetParam());
    ExpectDefaultFollowsFocus(*dlg);
    EXPECT_EQ(Shown(), std::vector<QString>{"Quit CVS tools?"});
    EXPECT_EQ(dlg->Core().CurrentStep(), Step::kPrepare);
    EXPECT_EQ(InputEdit(*dlg)->text(), "/new");
    EXPECT_EQ(ReadFile(w + "/CVS/Root"), "old\n");
}

TEST_P(KeyTest, StopFocusedByAClickAsksAgainAndEndsTheRun) {
    const std::string t = tmp / "tree";
    for (const char* file : {"d1/.#.a", "d2/.#.b", "d3/.#.c"})
        WriteFile(t + "/" + file, "x");
    bool focused = false;
    dlg->onPump = [&](int call) {
        if (call != 1) return;
        QPushButton* stop = Button(*dlg, kIdStop);
        ASSERT_NE(stop, nullptr);
        QApplication::setActiveWindow(dlg.get());
        Prompts::setNextAnswer(QMessageBox::No);
        QTest::mouseClick(stop, Qt::LeftButton);
        focused = QApplication::focusWidget() == stop;
        Prompts::setNextAnswer(QMessageBox::Yes);
        PressKey(GetParam());
        ExpectDefaultFollowsFocus(*dlg);
        EXPECT_TRUE(dlg->Core().IsStopped());
    };
    Start(t, Operation::kCleanTemporaries);

    EXPECT_TRUE(focused);
    ExpectDefaultFollowsFocus(*dlg);
    EXPECT_EQ(Shown(), (std::vector<QString>{"Abort operation?", "Abort operation?"}));
    // Stopped before the first folder below the tree was entered.
    EXPECT_EQ(ListTree(t),
              (std::vector<std::string>{"d1/", "d1/.#.a", "d2/", "d2/.#.b", "d3/", "d3/.#.c"}));
}

TEST_P(KeyTest, BackAndExitAfterARunPressTheFocusedOne) {
    const std::string t = ChooseCleanup();
    ASSERT_TRUE(TabTo(*dlg, kIdNext));
    PressKey(GetParam());
    ExpectDefaultFollowsFocus(*dlg);
    ASSERT_EQ(dlg->Core().CurrentStep(), Step::kRun);

    ASSERT_TRUE(TabTo(*dlg, kIdExit));
    Prompts::setNextAnswer(QMessageBox::No);
    PressKey(GetParam());
    ExpectDefaultFollowsFocus(*dlg);
    EXPECT_EQ(Shown(), std::vector<QString>{"Quit CVS tools?"});
    EXPECT_EQ(dlg->Core().CurrentStep(), Step::kRun);

    ASSERT_TRUE(TabTo(*dlg, kIdBack));
    PressKey(GetParam());
    ExpectDefaultFollowsFocus(*dlg);
    EXPECT_EQ(dlg->Core().CurrentStep(), Step::kChoose);
    EXPECT_EQ(InputEdit(*dlg)->text(), Text(t));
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
    QPushButton* next = Button(*dlg, kIdNext);

    // Browse, clicked, then the folder edit, clicked: Return there presses "Next >>".
    Prompts::setNextFolder(Text(w));
    QTest::mouseClick(Button(*dlg, kIdBrowse), Qt::LeftButton);
    EXPECT_TRUE(Button(*dlg, kIdBrowse)->isDefault());
    EXPECT_FALSE(next->isDefault());
    QTest::mouseClick(InputEdit(*dlg), Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), InputEdit(*dlg));
    EXPECT_TRUE(next->isDefault());
    EXPECT_FALSE(Button(*dlg, kIdBrowse)->isDefault());
    PressKey(Qt::Key_Return);
    ASSERT_EQ(dlg->Core().CurrentStep(), Step::kPrepare);

    // "<< Back" reached by Tab, then the new-root edit, clicked.
    ASSERT_TRUE(TabTo(*dlg, kIdBack));
    EXPECT_TRUE(Button(*dlg, kIdBack)->isDefault());
    EXPECT_FALSE(next->isDefault());
    QTest::mouseClick(InputEdit(*dlg), Qt::LeftButton);
    EXPECT_TRUE(next->isDefault());
    EXPECT_FALSE(Button(*dlg, kIdBack)->isDefault());
    InputEdit(*dlg)->setText("/new");
    PressKey(Qt::Key_Enter);
    EXPECT_EQ(dlg->Core().CurrentStep(), Step::kRun);
    EXPECT_EQ(ReadFile(w + "/CVS/Root"), "/new");
    EXPECT_TRUE(Prompts::shown().empty());
}

// ---------------------------------------------------------------------------------------------
// The wizard from the keyboard alone: Tab and the mnemonics reach every control that takes input,
// each page opens with the focus in its first control, and Enter presses "Next >>" unless a push
// button has the focus.

QWidget* Focused() {
    return QApplication::focusWidget();
}

void Type(const std::string& text) {
    QTest::keyClicks(Focused(), Text(text));
}

// Moves the focus with Tab until it reaches target; false when it never does.
bool TabToWidget(QWidget* target) {
    for (int i = 0; i < 10; ++i) {
        if (Focused() == target) return true;
        if (!Focused()) return false;
        QTest::keyClick(Focused(), Qt::Key_Tab);
    }
    return Focused() == target;
}

class KeyboardAloneTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        QApplication::setActiveWindow(dlg.get());
    }
};

TEST_F(KeyboardAloneTest, EachPageOpensWithTheFocusInItsFirstControl) {
    const std::string w = tmp / "wc";
    WriteFile(w + "/CVS/Root", ":pserver:old@host:/cvs\n");
    EXPECT_EQ(Focused(), OperationList(*dlg));

    ASSERT_TRUE(TabToWidget(InputEdit(*dlg)));
    Type(w);
    PressKey(Qt::Key_Return);
    ASSERT_EQ(dlg->Core().CurrentStep(), Step::kPrepare);
    // The new root, selected: what is typed replaces it.
    EXPECT_EQ(Focused(), InputEdit(*dlg));
    EXPECT_EQ(InputEdit(*dlg)->selectedText(), ":pserver:old@host:/cvs");
    ExpectDefaultFollowsFocus(*dlg);
    Type(":ext:me@new:/cvs");
    EXPECT_EQ(InputEdit(*dlg)->text(), ":ext:me@new:/cvs");

    // Back to the Operation page, by the keyboard too.
    QTest::keyClick(Focused(), Qt::Key_Backtab, Qt::ShiftModifier);  // "Exit"
    QTest::keyClick(Focused(), Qt::Key_Backtab, Qt::ShiftModifier);  // "Next >>"
    QTest::keyClick(Focused(), Qt::Key_Backtab, Qt::ShiftModifier);  // "<< Back"
    ASSERT_EQ(Focused(), Button(*dlg, kIdBack));
    PressKey(Qt::Key_Space);
    ASSERT_EQ(dlg->Core().CurrentStep(), Step::kChoose);
    EXPECT_EQ(Focused(), OperationList(*dlg));
    ExpectDefaultFollowsFocus(*dlg);
    EXPECT_TRUE(Prompts::shown().empty());
}

TEST_F(KeyboardAloneTest, TheTextsMnemonicsLeadToTheControlsTheyName) {
    const std::string w = tmp / "wc";
    WriteFile(w + "/CVS/Root", "old\n");
    // The letter of each text's mnemonic, none of them a button's initial nor another's.
    std::set<QString> letters = {"B", "N", "E", "S"};  // Back, Next, Exit, Browse, Stop
    auto mnemonicOf = [&](int id) {
        auto* label = Ctl<QLabel>(*dlg, id);
        QString key = QKeySequence::mnemonic(label->text()).toString();
        EXPECT_TRUE(key.startsWith("Alt+")) << label->text().toStdString();
        EXPECT_TRUE(letters.insert(key.mid(4)).second) << key.toStdString();
        return key;
    };
    auto press = [](const QString& key) {
        const QKeySequence sequence(key);
        if (sequence.isEmpty()) return;
        QTest::keyClick(Focused(), Qt::Key(sequence[0].key()), sequence[0].keyboardModifiers());
    };

    const QString folder = mnemonicOf(3001);
    press(folder);
    EXPECT_EQ(Focused(), InputEdit(*dlg));
    Type(w);
    PressKey(Qt::Key_Return);
    ASSERT_EQ(dlg->Core().CurrentStep(), Step::kPrepare);

    const QString current = mnemonicOf(3003), newRoot = mnemonicOf(3005);
    press(current);
    EXPECT_EQ(Focused(), Ctl(*dlg, 3004));
    press(newRoot);
    EXPECT_EQ(Focused(), InputEdit(*dlg));
    EXPECT_EQ(letters.size(), 7u);
}

TEST_F(KeyboardAloneTest, AChangeOfCvsrootFromStartToEnd) {
    const std::string w = tmp / "wc";
    WriteFile(w + "/CVS/Root", ":pserver:old@host:/cvs\n");
    WriteFile(w + "/lib/CVS/Root", ":pserver:old@host:/cvs\n");
    WriteFile(w + "/other/CVS/Root", ":local:/elsewhere\n");

    // The operation list opens on "Change CVSROOT (server binding)"; Tab, the folder, Enter.
    ASSERT_EQ(Focused(), OperationList(*dlg));
    ASSERT_EQ(OperationList(*dlg)->currentIndex(), Index(Operation::kChangeRoot));
    QTest::keyClick(Focused(), Qt::Key_Tab);
    Type(w);
    PressKey(Qt::Key_Return);
    ASSERT_EQ(dlg->Core().CurrentStep(), Step::kPrepare);

    // The new root typed over the old one, Enter: the change runs.
    Type(":ext:me@new.example.org:/srv/cvs");
    PressKey(Qt::Key_Return);
    ASSERT_EQ(dlg->Core().CurrentStep(), Step::kRun);
    EXPECT_EQ(ReadFile(w + "/CVS/Root"), ":ext:me@new.example.org:/srv/cvs");
    EXPECT_EQ(ReadFile(w + "/lib/CVS/Root"), ":ext:me@new.example.org:/srv/cvs");
    EXPECT_EQ(ReadFile(w + "/other/CVS/Root"), ":local:/elsewhere\n");
    const std::string end = ChangeSummary(2, 1, 0);
    EXPECT_EQ(Log(*dlg)->text().substr(Log(*dlg)->text().size() - end.size()), end);

    // The log has the focus, and the keys scroll it; Enter there does nothing.
    EXPECT_EQ(Focused(), Log(*dlg));
    PressKey(Qt::Key_Return);
    EXPECT_EQ(dlg->Core().CurrentStep(), Step::kRun);

    // "<< Back" shows the root as written; then out through "Exit".
    ASSERT_TRUE(TabToWidget(Button(*dlg, kIdBack)));
    PressKey(Qt::Key_Return);
    ASSERT_EQ(dlg->Core().CurrentStep(), Step::kPrepare);
    EXPECT_EQ(InputEdit(*dlg)->text(), ":ext:me@new.example.org:/srv/cvs");
    ASSERT_TRUE(TabToWidget(Button(*dlg, kIdExit)));
    Prompts::setNextAnswer(QMessageBox::Yes);
    PressKey(Qt::Key_Return);
    EXPECT_EQ(Shown(), std::vector<QString>{"Quit CVS tools?"});
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(KeyboardAloneTest, ACleanupFromStartToEnd) {
    const std::string t = tmp / "tree";
    for (const char* file : {".#.a.c.1.2", "sub/.#.b", "sub/keep.c"})
        WriteFile(t + "/" + file, "x");

    // Down on the list chooses the cleanup, and its description shows.
    QTest::keyClick(Focused(), Qt::Key_Down);
    ASSERT_EQ(OperationList(*dlg)->currentIndex(), Index(Operation::kCleanTemporaries));
    EXPECT_TRUE(Description(*dlg)->text().startsWith("    Deleting some unnecessary"));
    QTest::keyClick(Focused(), Qt::Key_Tab);
    Type(t);
    PressKey(Qt::Key_Return);
    ASSERT_EQ(dlg->Core().CurrentStep(), Step::kRun);
    EXPECT_EQ(ListTree(t), (std::vector<std::string>{"sub/", "sub/keep.c"}));
    EXPECT_EQ(Focused(), Log(*dlg));

    // Back, and Enter runs it again: "Next >>" is the default once more.
    ASSERT_TRUE(TabToWidget(Button(*dlg, kIdBack)));
    PressKey(Qt::Key_Space);
    ASSERT_EQ(dlg->Core().CurrentStep(), Step::kChoose);
    EXPECT_EQ(InputEdit(*dlg)->text(), Text(t));
    PressKey(Qt::Key_Return);
    ASSERT_EQ(dlg->Core().CurrentStep(), Step::kRun);
    const std::string end = CleanSummary(0, 0);
    EXPECT_EQ(Log(*dlg)->text().substr(Log(*dlg)->text().size() - end.size()), end);

    QTest::keyClick(Focused(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(Focused(), Button(*dlg, kIdExit));
    Prompts::setNextAnswer(QMessageBox::Yes);
    PressKey(Qt::Key_Space);
    EXPECT_EQ(Shown(), std::vector<QString>{"Quit CVS tools?"});
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(KeyboardAloneTest, AfterNoToQuitEnterInTheFolderEditPressesNext) {
    const std::string t = tmp / "tree";
    WriteFile(t + "/.#.a", "x");
    OperationList(*dlg)->setCurrentIndex(Index(Operation::kCleanTemporaries));
    auto askAndAnswerNo = [&] {
        ASSERT_TRUE(TabTo(*dlg, kIdExit));
        Prompts::setNextAnswer(QMessageBox::No);
        PressKey(Qt::Key_Return);
        ExpectDefaultFollowsFocus(*dlg);
    };

    // The folder edit clicked while the question's box had the window's activation: the edit
    // has the focus when the window gets it back.
    askAndAnswerNo();
    QApplication::setActiveWindow(nullptr);
    QTest::mouseClick(InputEdit(*dlg), Qt::LeftButton);
    QApplication::setActiveWindow(dlg.get());
    ASSERT_EQ(Focused(), InputEdit(*dlg));
    ExpectDefaultFollowsFocus(*dlg);
    Prompts::setNextAnswer(QMessageBox::Ok);
    PressKey(Qt::Key_Return);
    EXPECT_EQ(Shown(),
              (std::vector<QString>{"Quit CVS tools?", "You must define folder for processing"}));

    // The folder edit reached by its mnemonic.
    Prompts::reset();
    askAndAnswerNo();
    QTest::keyClick(Focused(), Qt::Key_F, Qt::AltModifier);
    ASSERT_EQ(Focused(), InputEdit(*dlg));
    ExpectDefaultFollowsFocus(*dlg);
    Type(t);
    PressKey(Qt::Key_Return);
    EXPECT_EQ(Shown(), std::vector<QString>{"Quit CVS tools?"});
    EXPECT_EQ(dlg->Core().CurrentStep(), Step::kRun);
    EXPECT_FALSE(Exists(t + "/.#.a"));
}

TEST_F(KeyboardAloneTest, AfterBackFromAFinishedRunEnterPressesNextNotExit) {
    const std::string w = tmp / "wc";
    WriteFile(w + "/CVS/Root", "/old\n");
    WriteFile(w + "/.#.a", "x");
    struct Case {
        zendra::Operation operation;
        Step backTo;  // where "<< Back" leads from the run
    } cases[] = {
        {Operation::kCleanTemporaries, Step::kChoose},
        {Operation::kChangeRoot, Step::kPrepare},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Index(c.operation));
        Prompts::reset();
        Start(w, c.operation);
        if (c.operation == Operation::kChangeRoot) Button(*dlg, kIdNext)->click();
        ASSERT_EQ(dlg->Core().CurrentStep(), Step::kRun);
        QApplication::setActiveWindow(dlg.get());

        ASSERT_TRUE(TabTo(*dlg, kIdBack));
        PressKey(Qt::Key_Return);
        ASSERT_EQ(dlg->Core().CurrentStep(), c.backTo);
        EXPECT_NE(Focused(), Button(*dlg, kIdExit));
        EXPECT_TRUE(Button(*dlg, kIdNext)->isDefault());
        ExpectDefaultFollowsFocus(*dlg);
        PressKey(Qt::Key_Return);
        EXPECT_EQ(dlg->Core().CurrentStep(), Step::kRun);
        EXPECT_TRUE(Prompts::shown().empty()) << Shown().front().toStdString();
        // Back to the Operation page for the next case.
        while (dlg->Core().CurrentStep() != Step::kChoose)
            Button(*dlg, kIdBack)->click();
    }
}

}  // namespace
}  // namespace zendra::test
