// What the wizard takes from its edits and its folder picker: the new root checked and trimmed,
// roots and folders that are not UTF-8 taken back as the bytes they were, the picker's start.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "cvsroot_texts.h"
#include "gui_support.h"
#include "zendra_prompts.h"

namespace zendra::test {
namespace {

// ":local:/home/josé/cvs" with the é of Latin-1: not valid UTF-8.
const std::string kLatin1Root = ":local:/home/jos\xE9/cvs";

// Each helper acts through the focus the way a user's keys do, so the checks cover how the dialog
// routes the keys as well as what the core takes.
class InputTest : public GuiTest {
protected:
    // Gives the focus to the page's edit with a click, as the user does.
    void ClickIntoEdit() {
        // The click only moves the focus once the dialog is the active window; the assert makes
        // sure the keys that follow go to the page's edit and not elsewhere.
        QApplication::setActiveWindow(dlg.get());
        QTest::mouseClick(InputEdit(*dlg), Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), InputEdit(*dlg));
    }

    // Replaces the text of the focused edit by typing.
    void TypeOver(const QString& text) {
        // Select all and delete before typing, so an empty text leaves the edit empty and nothing
        // of the old text survives in front of or behind the new one.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QTest::keyClicks(QApplication::focusWidget(), text);
    }

    // A refused root leaves the wizard on the Root page (kPrepare) with no log made, as no run
    // began; the single error box is checked first, and a fatal failure there ends this helper
    // early.
    void ExpectRefusedRoot(const char* what) {
        SCOPED_TRACE(what);
        ASSERT_NO_FATAL_FAILURE(ExpectOneErrorBox("You must define new CVSROOT"));
        EXPECT_EQ(dlg->Core().CurrentStep(), Step::kPrepare);
        EXPECT_EQ(Log(*dlg), nullptr);
    }
};

// Three kinds of blank are tried: nothing, spaces, and spaces mixed with tab, vertical tab and
// form feed; Return and the keypad's Enter both submit.
TEST_F(InputTest, ABlankNewRootIsRefusedOnThePageAndNothingIsWritten) {
    const std::string w = tmp / "wc";
    WriteFile(w + "/CVS/Root", "old\n");
    WriteFile(w + "/sub/CVS/Root", "old\n");
    Start(w, Operation::kChangeRoot);
    const std::vector<int> ids = PageIds(*dlg);
    ClickIntoEdit();

    TypeOver("");
    PressKey(Qt::Key_Return);
    ExpectRefusedRoot("empty");

    // The record of boxes is emptied before each attempt so that ExpectOneErrorBox counts only the
    // box of that attempt.
    Prompts::reset();
    TypeOver("   ");
    PressKey(Qt::Key_Return);
    ExpectRefusedRoot("blanks");
    // The refusal leaves the typed blanks in the edit instead of trimming them away.
    EXPECT_EQ(InputEdit(*dlg)->text(), "   ");

    Prompts::reset();
    // Set straight into the edit rather than typed; this attempt is submitted with the keypad's
    // Enter.
    InputEdit(*dlg)->setText(" \t\v\f \t");
    PressKey(Qt::Key_Enter);
    ExpectRefusedRoot("white space");

    EXPECT_EQ(PageIds(*dlg), ids);
    // The job's new root is still the root read from the folder, without its line end, while the
    // files on disk keep "old\n".
    EXPECT_EQ(dlg->Core().NextJob().newRoot, "old");
    EXPECT_EQ(ReadFile(w + "/CVS/Root"), "old\n");
    EXPECT_EQ(ReadFile(w + "/sub/CVS/Root"), "old\n");
}

TEST_F(InputTest, ARootThatCvsCannotUseIsRefusedOnThePageWithTheFormsAndNothingIsWritten) {
    const std::string old = ":pserver:anon@old.example.org:/cvs";
    const std::string w = tmp / "wc";
    WriteFile(w + "/CVS/Root", old + "\n");
    WriteFile(w + "/sub/CVS/Root", old + "\n");
    Start(w, Operation::kChangeRoot);
    const std::vector<int> ids = PageIds(*dlg);
    ClickIntoEdit();

    TypeOver("foo bar");
    PressKey(Qt::Key_Return);
    // What is wrong, then the forms, without the last one's line end.
    std::string forms(texts::CvsRootForms());
    forms.pop_back();
    ASSERT_NO_FATAL_FAILURE(ExpectOneErrorBox(QString::fromStdString(
        "The new CVSROOT cannot be used by cvs: the repository path is not absolute.\n\n" +
        forms)));
    EXPECT_EQ(dlg->Core().CurrentStep(), Step::kPrepare);
    EXPECT_EQ(Log(*dlg), nullptr);
    EXPECT_EQ(PageIds(*dlg), ids);
    EXPECT_EQ(InputEdit(*dlg)->text(), "foo bar");

    // Each case pairs what is typed with the reason expected to open the box's text; only that
    // opening is compared, not the forms after it.
    struct Case {
        const char* typed;
        const char* why;
    } cases[] = {
        {"relative/path", "the repository path is not absolute"},
        {" :pserver:anon@new.example.org:x/cvs ", "the port is not a number from 1 to 65535"},
        {":nosuch:new.example.org:/cvs", "the method is none of those cvs knows"},
        // A method only CVSNT knows: what is wrong, then what cvs 1.12 reads in its place.
        {":ssh:anon@new.example.org",
         "the repository path is missing; cvs 1.12 does not know the method ssh (it reads :ext: "
         "with CVS_RSH=ssh)"},
        {":pserver:anon@/cvs", "the host is missing"},
        {":pserver:anon@new_host:/cvs", "the host is not a host name"},
        {":pserver:anon@new.example.org", "the repository path is missing"},
    };
    // The cases run one after another on the same page, each typed over what the case before it
    // left in the edit.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Prompts::reset();
        TypeOver(c.typed);
        PressKey(Qt::Key_Return);
        ASSERT_EQ(Prompts::shown().size(), 1u);
        EXPECT_TRUE(Prompts::shown()[0].text.startsWith(
            QStringLiteral("The new CVSROOT cannot be used by cvs: ") + c.why + ".\n\n"))
            << Prompts::shown()[0].text.toStdString();
        EXPECT_EQ(Prompts::shown()[0].caption, "error");
        EXPECT_EQ(dlg->Core().CurrentStep(), Step::kPrepare);
        // The edit keeps the text exactly as typed, including the blanks around the second case.
        EXPECT_EQ(InputEdit(*dlg)->text(), c.typed);
    }

    // After every refusal the job and both files still hold the old root.
    EXPECT_EQ(dlg->Core().NextJob().newRoot, old);
    EXPECT_EQ(ReadFile(w + "/CVS/Root"), old + "\n");
    EXPECT_EQ(ReadFile(w + "/sub/CVS/Root"), old + "\n");

    // Corrected, it is taken.
    Prompts::reset();
    TypeOver(":pserver:anon@new.example.org:2401/srv/cvs");
    PressKey(Qt::Key_Return);
    EXPECT_TRUE(Prompts::shown().empty());
    ASSERT_EQ(dlg->Core().CurrentStep(), Step::kRun);
    // The accepted root is written with no line end in place of the old root and its "\n".
    EXPECT_EQ(ReadFile(w + "/sub/CVS/Root"), ":pserver:anon@new.example.org:2401/srv/cvs");
}

TEST_F(InputTest, ACurrentRootThatCvsCannotUseIsShownAndReplacedAsItIs) {
    const std::string w = tmp / "wc";
    WriteFile(w + "/CVS/Root", "old junk\n");
    WriteFile(w + "/sub/CVS/Root", "old junk\r\n");
    WriteFile(w + "/other/CVS/Root", "old\n");
    Start(w, Operation::kChangeRoot);
    // The edit shows the unusable root without its line end, and the job keeps the line end in the
    // current root it read.
    EXPECT_EQ(InputEdit(*dlg)->text(), "old junk");
    EXPECT_EQ(dlg->Core().NextJob().currentRoot, "old junk\n");

    ClickIntoEdit();
    TypeOver("/srv/cvs");
    PressKey(Qt::Key_Return);
    EXPECT_TRUE(Prompts::shown().empty());
    ASSERT_EQ(dlg->Core().CurrentStep(), Step::kRun);
    EXPECT_EQ(ReadFile(w + "/CVS/Root"), "/srv/cvs");
    // The file ending in "\r\n" counts as the same root and is replaced, while the file with the
    // other root "old" keeps its content.
    EXPECT_EQ(ReadFile(w + "/sub/CVS/Root"), "/srv/cvs");
    EXPECT_EQ(ReadFile(w + "/other/CVS/Root"), "old\n");
}

TEST_F(InputTest, TheNewRootIsTakenWithoutItsLeadingAndTrailingWhiteSpace) {
    const std::string w = tmp / "wc";
    WriteFile(w + "/CVS/Root", " old \n");
    WriteFile(w + "/sub/CVS/Root", " old \n");
    Start(w, Operation::kChangeRoot);
    ClickIntoEdit();
    TypeOver("  :ext:anna@host:/cvs  ");
    PressKey(Qt::Key_Return);

    EXPECT_TRUE(Prompts::shown().empty());
    ASSERT_EQ(dlg->Core().CurrentStep(), Step::kRun);
    // Both files held " old \n" with blanks and were replaced; the new root is taken trimmed and
    // written that way.
    EXPECT_EQ(dlg->Core().NextJob().newRoot, ":ext:anna@host:/cvs");
    EXPECT_EQ(ReadFile(w + "/CVS/Root"), ":ext:anna@host:/cvs");
    EXPECT_EQ(ReadFile(w + "/sub/CVS/Root"), ":ext:anna@host:/cvs");
}

TEST_F(InputTest, ARootThatIsNotUtf8IsShownWholeAndWrittenBackByteForByte) {
    const std::string utf8Spelling = ":local:/home/jos\xC3\xA9/cvs\n";
    const std::string w = tmp / "wc";
    WriteFile(w + "/CVS/Root", kLatin1Root + "\n");
    WriteFile(w + "/sub/CVS/Root", kLatin1Root + "\r\n");
    WriteFile(w + "/other/CVS/Root", utf8Spelling);
    Start(w, Operation::kChangeRoot);

    const QString shown = QStringLiteral(u":local:/home/jos\u00e9/cvs");
    // The page's second control is found by the id in its object name ("ctl" and the number, so
    // mid(3) leaves the number); like the input edit, it shows the é as a character.
    EXPECT_EQ(Ctl<QLineEdit>(*dlg, dlg->PageControls()[1]->objectName().mid(3).toInt())->text(),
              shown);
    EXPECT_EQ(InputEdit(*dlg)->text(), shown);
    // The job holds the Latin-1 bytes as they were read, not the root re-encoded as UTF-8.
    EXPECT_EQ(dlg->Core().NextJob().newRoot, kLatin1Root);

    ClickIntoEdit();
    // Return with the edit untouched keeps the same bytes.
    PressKey(Qt::Key_Return);
    ASSERT_EQ(dlg->Core().CurrentStep(), Step::kRun);
    EXPECT_EQ(dlg->Core().NextJob().newRoot, kLatin1Root);
    // Both Latin-1 files, one ending in "\n" and one in "\r\n", are rewritten with no line end.
    EXPECT_EQ(ReadFile(w + "/CVS/Root"), kLatin1Root);
    EXPECT_EQ(ReadFile(w + "/sub/CVS/Root"), kLatin1Root);
    // The same name spelt in UTF-8 is another root.
    EXPECT_EQ(ReadFile(w + "/other/CVS/Root"), utf8Spelling);
}

TEST_F(InputTest, AnEditedRootThatIsNotUtf8KeepsTheBytesTheUserLeftAlone) {
    const std::string w = tmp / "wc";
    WriteFile(w + "/CVS/Root", kLatin1Root + "\n");
    Start(w, Operation::kChangeRoot);
    ClickIntoEdit();
    QLineEdit* edit = InputEdit(*dlg);
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, "2");
    QTest::keyClick(edit, Qt::Key_Home);
    // Home then seven Deletes remove the method; End then "2" appended to the path leaves the é
    // between the two edits untouched.
    for (int i = 0; i < 7; ++i)  // ":local:"
        QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, ":ext:host");
    PressKey(Qt::Key_Return);

    ASSERT_EQ(dlg->Core().CurrentStep(), Step::kRun);
    // The é the user did not touch is written back as its single Latin-1 byte, next to the typed
    // text.
    EXPECT_EQ(ReadFile(w + "/CVS/Root"), ":ext:host/home/jos\xE9/cvs2");
}

TEST_F(InputTest, AFolderNameThatIsNotUtf8IsTakenBackAsTheSameBytes) {
    const std::string folder = tmp / "caf\xE9";
    WriteFile(folder + "/CVS/Root", "first\n");
    WriteFile(folder + "-2/CVS/Root", "second\n");
    const QString shown = Text(tmp.path()) + QStringLiteral(u"/caf\u00e9");

    // The Operation page as "<< Back" shows it after that folder was taken.
    dlg->Core().SetFolder(folder);
    dlg->Core().ShowStep();
    EXPECT_EQ(InputEdit(*dlg)->text(), shown);
    ClickIntoEdit();
    // Return on the untouched text takes the folder's original bytes; the current root "first\n"
    // confirms that this folder and no other was read.
    PressKey(Qt::Key_Return);
    EXPECT_TRUE(Prompts::shown().empty());
    ASSERT_EQ(dlg->Core().CurrentStep(), Step::kPrepare);
    EXPECT_EQ(dlg->Core().NextJob().folder, folder);
    EXPECT_EQ(dlg->Core().NextJob().currentRoot, "first\n");

    // "<< Back" shows the same text again, and taking it a second time still gives the same bytes.
    QTest::mouseClick(Ctl<QPushButton>(*dlg, kIdBack), Qt::LeftButton);
    ASSERT_EQ(dlg->Core().CurrentStep(), Step::kChoose);
    EXPECT_EQ(InputEdit(*dlg)->text(), shown);
    ClickIntoEdit();
    PressKey(Qt::Key_Return);
    ASSERT_EQ(dlg->Core().CurrentStep(), Step::kPrepare);
    EXPECT_EQ(dlg->Core().NextJob().folder, folder);

    // Edited: what the user left alone keeps its bytes.
    QTest::mouseClick(Ctl<QPushButton>(*dlg, kIdBack), Qt::LeftButton);
    ClickIntoEdit();
    QTest::keyClick(InputEdit(*dlg), Qt::Key_End);
    QTest::keyClicks(InputEdit(*dlg), "-2");
    PressKey(Qt::Key_Return);
    EXPECT_TRUE(Prompts::shown().empty());
    ASSERT_EQ(dlg->Core().CurrentStep(), Step::kPrepare);
    // Appending "-2" keeps the bytes of the part before it, so the job reads the second folder and
    // its root "second\n".
    EXPECT_EQ(dlg->Core().NextJob().folder, folder + "-2");
    EXPECT_EQ(dlg->Core().NextJob().currentRoot, "second\n");
}

TEST_F(InputTest, ALeadingTildeInTheFolderStandsForTheHomeFolder) {
    const std::string home = tmp / "home";
    WriteFile(home + "/wc/proj/CVS/Root", "old\n");
    // A real folder named "~" makes the last case prove that a "~" which does not begin the text
    // is taken as a name.
    MakeDirs(tmp / "~");
    struct Case {
        std::string home;  // HOME
        std::string typed;
        zendra::Operation operation;
        std::string folder;  // as taken
        Step step;           // where "Next >>" leads
    } cases[] = {
        {home, "~/wc/proj", Operation::kChangeRoot, home + "/wc/proj", Step::kPrepare},
        {home, "~/wc/proj//", Operation::kChangeRoot, home + "/wc/proj", Step::kPrepare},
        {home + "/", "~/wc/proj", Operation::kChangeRoot, home + "/wc/proj", Step::kPrepare},
        {home, "~", Operation::kCleanTemporaries, home, Step::kRun},
        {home, "~/", Operation::kCleanTemporaries, home, Step::kRun},
        // Only a "~" that begins the text, alone or before a separator.
        {home, "~wc/proj", Operation::kCleanTemporaries, "~wc/proj", Step::kChoose},
        {home, tmp / "~", Operation::kCleanTemporaries, tmp / "~", Step::kRun},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home + " " + c.typed);
        // HOME holds the case's value only for this pass and is restored when the pass ends.
        const EnvVar homeVar("HOME", c.home);
        Prompts::reset();
        // The answer for the box shown when the folder does not exist, as for "~wc/proj", which is
        // not expanded.
        Prompts::setNextAnswer(QMessageBox::Ok);
        Start(c.typed, c.operation);
        EXPECT_EQ(dlg->Core().NextJob().folder, c.folder);
        EXPECT_EQ(dlg->Core().CurrentStep(), c.step);
        if (c.step == Step::kChoose) {
            EXPECT_EQ(Prompts::shown().at(0).text.toStdString(),
                      "You specifiy not existing folder, please change it:\n" + c.typed);
        }
        if (c.operation == Operation::kChangeRoot) {
            EXPECT_EQ(dlg->Core().NextJob().currentRoot, "old\n");
        }
        // Back to the Operation page so that the next case's Start begins from there.
        while (dlg->Core().CurrentStep() != Step::kChoose)
            Ctl<QPushButton>(*dlg, kIdBack)->click();
    }

    // The folder picker opens there too.
    const EnvVar homeVar("HOME", home);
    InputEdit(*dlg)->setText("~/wc");
    // The picker's answer is set before the click; only the folder the picker starts at is
    // checked.
    Prompts::setNextFolder(QString());
    Ctl<QPushButton>(*dlg, kIdBrowse)->click();
    EXPECT_EQ(Prompts::pickerStarts().back().toStdString(), home + "/wc");
}

TEST_F(InputTest, ThePickerOpensAtTheTypedFolderElseAtTheDesktopElseAtHome) {
    const std::string home = tmp / "home";
    MakeDirs(home);
    const EnvVar homeVar("HOME", home);
    // The settings folder is moved into the temporary home so that only the settings this test
    // writes are read.
    const EnvVar configVar("XDG_CONFIG_HOME", home + "/.config");
    QApplication::setActiveWindow(dlg.get());
    // Returns "(none)" when no start was recorded, so a failure shows a readable value instead of
    // reading past an empty list.
    auto startFor = [&](const std::string& typed) {
        InputEdit(*dlg)->setText(Text(typed));
        Prompts::setNextFolder(QString());
        QTest::mouseClick(Ctl<QPushButton>(*dlg, kIdBrowse), Qt::LeftButton);
        return Prompts::pickerStarts().empty() ? std::string("(none)")
                                               : Prompts::pickerStarts().back().toStdString();
    };

    // With no Desktop folder under home, the picker starts at home.
    EXPECT_EQ(startFor(""), home);  // no desktop folder
    MakeDirs(home + "/Desktop");
    EXPECT_EQ(startFor(""), home + "/Desktop");

    MakeDirs(tmp / "some folder");
    WriteFile(tmp / "file.txt", "x");
    EXPECT_EQ(startFor(tmp / "some folder"), tmp / "some folder");
    // Trailing separators are dropped from a typed folder; a file, a missing path or blanks fall
    // back to the desktop.
    EXPECT_EQ(startFor(tmp / "some folder//"), tmp / "some folder");
    EXPECT_EQ(startFor(tmp / "file.txt"), home + "/Desktop");
    EXPECT_EQ(startFor(tmp / "missing"), home + "/Desktop");
    EXPECT_EQ(startFor("   "), home + "/Desktop");

    // The desktop the user's folder settings name, once it exists.
    WriteFile(home + "/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
    // Once the settings name Bureau as the desktop, the existing Desktop folder is no longer used,
    // and home is used until Bureau exists.
    EXPECT_EQ(startFor(""), home);
    MakeDirs(home + "/Bureau");
    EXPECT_EQ(startFor(""), home + "/Bureau");

    // Each click recorded a start and a title in pairs; the picker never moves the wizard off the
    // Operation page and never shows a box.
    EXPECT_EQ(Prompts::pickerStarts().size(), Prompts::pickerTitles().size());
    EXPECT_EQ(dlg->Core().CurrentStep(), Step::kChoose);
    EXPECT_TRUE(Prompts::shown().empty());
}

}  // namespace
}  // namespace zendra::test
