// What the wizard takes from its new-root edit: the new root checked and trimmed.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "gui_support.h"
#include "prompts.h"

namespace zendra::test {
namespace {

class InputTest : public GuiTest {
protected:
    // Gives the focus to the page's edit with a click, as the user does.
    void ClickIntoEdit() {
        QApplication::setActiveWindow(dlg.get());
        QTest::mouseClick(dlg->m_pInputEdit, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), dlg->m_pInputEdit);
    }

    // Replaces the text of the focused edit by typing.
    void TypeOver(const QString& text) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QTest::keyClicks(QApplication::focusWidget(), text);
    }

    void ExpectRefusedRoot(const char* what) {
        SCOPED_TRACE(what);
        ASSERT_EQ(Prompts::shown().size(), 1u);
        const Prompts::Shown& box = Prompts::shown()[0];
        EXPECT_EQ(box.text, "You must define new CVSROOT");
        EXPECT_EQ(box.caption, "error");
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.buttons, QMessageBox::Ok);
        EXPECT_EQ(dlg->m_nStep, 1);
        EXPECT_EQ(dlg->m_pLog, nullptr);
    }
};

TEST_F(InputTest, ABlankNewRootIsRefusedOnThePageAndNothingIsWritten) {
    const std::string w = tmp / "wc";
    WriteFile(w + "/CVS/Root", "old\n");
    WriteFile(w + "/sub/CVS/Root", "old\n");
    Start(w, 0);
    const std::vector<int> ids = PageIds(*dlg);
    ClickIntoEdit();

    TypeOver("");
    PressKey(Qt::Key_Return);
    ExpectRefusedRoot("empty");

    Prompts::reset();
    TypeOver("   ");
    PressKey(Qt::Key_Return);
    ExpectRefusedRoot("blanks");
    EXPECT_EQ(dlg->m_pInputEdit->text(), "   ");

    Prompts::reset();
    dlg->m_pInputEdit->setText(" \t\v\f \t");
    PressKey(Qt::Key_Enter);
    ExpectRefusedRoot("white space");

    EXPECT_EQ(PageIds(*dlg), ids);
    EXPECT_EQ(dlg->m_strNewRoot, "old");
    EXPECT_EQ(ReadFile(w + "/CVS/Root"), "old\n");
    EXPECT_EQ(ReadFile(w + "/sub/CVS/Root"), "old\n");
}

TEST_F(InputTest, TheNewRootIsTakenWithoutItsLeadingAndTrailingWhiteSpace) {
    const std::string w = tmp / "wc";
    WriteFile(w + "/CVS/Root", " old \n");
    WriteFile(w + "/sub/CVS/Root", " old \n");
    Start(w, 0);
    ClickIntoEdit();
    TypeOver("  :ext:anna@host:/cvs  ");
    PressKey(Qt::Key_Return);

    EXPECT_TRUE(Prompts::shown().empty());
    ASSERT_EQ(dlg->m_nStep, 2);
    EXPECT_EQ(dlg->m_strNewRoot, ":ext:anna@host:/cvs");
    EXPECT_EQ(ReadFile(w + "/CVS/Root"), ":ext:anna@host:/cvs");
    EXPECT_EQ(ReadFile(w + "/sub/CVS/Root"), ":ext:anna@host:/cvs");
}

}  // namespace
}  // namespace zendra::test
