// The wizard's steps driven through its buttons on real temporary trees: both operations from
// start to summary, validation, Stop, Browse and the operation list.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>

#include <filesystem>

#include "gui_support.h"
#include "log_view.h"
#include "root_file.h"
#include "zendra_prompts.h"

namespace zendra::test {
namespace {

QPushButton* Button(CToolsDlg& dlg, int id) {
    return Ctl<QPushButton>(dlg, id);
}

using StepTest = GuiTest;

// Eight entries test which names the cleanup deletes. Going by the expected log and tree, only
// .#., .#.x.c.1.2 and CVS/.#.e are deleted. The names .#, .#x.c.1.2, a.#.b and CVS/Root stay, and
// sub/.#.locked stays because its removal fails.
TEST_F(StepTest, CleanupRunsFromTheOperationPageToItsSummary) {
    const std::string t = tmp / "tree";
    for (const char* file :
         {".#", ".#.", ".#.x.c.1.2", ".#x.c.1.2", "CVS/.#.e", "CVS/Root", "a.#.b", "sub/.#.locked"})
        WriteFile(t + "/" + file, "x");
    MakeDirs(t + "/empty");
    // Makes the removal of this one file fail, so its verdict is Error and the summary counts 3
    // done and 1 error instead of 4 done.
    disk.failRemove.insert(t + "/sub/.#.locked");
    // A change of root first, in a tree of its own, which skips one Root.
    const std::string other = tmp / "other";
    // The change-of-root run below leaves Result().skipped at 1, because sub/CVS/Root holds
    // elsewhere and not old; the check after the cleanup relies on that count surviving.
    WriteFile(other + "/CVS/Root", "old\n");
    WriteFile(other + "/sub/CVS/Root", "elsewhere\n");
    Start(other, Operation::kChangeRoot);
    InputEdit(*dlg)->setText("new:/root");
    Button(*dlg, kIdNext)->click();
    ASSERT_EQ(dlg->Core().Result().skipped, 1);
    // Two Backs lead from the run page through the prepare page to the operation page, so the
    // cleanup starts from the page a user would start it from.
    Button(*dlg, kIdBack)->click();
    Button(*dlg, kIdBack)->click();
    ASSERT_EQ(dlg->Core().CurrentStep(), Step::kChoose);

    std::string titleDuringRun, buttonsDuringRun;
    bool stopShown = false, stopFlagDuringRun = true, scanning = false;
    // The first pump happens while the walk is under way, so it records the dialog mid-run: the
    // run title, all three buttons off, the Stop button present, no stop requested and scanning
    // on.
    dlg->onPump = [&](int call) {
        if (call != 1) return;
        titleDuringRun = dlg->Core().Title();
        buttonsDuringRun = ButtonStates(*dlg);
        stopShown = Ctl(*dlg, kIdStop) != nullptr;
        stopFlagDuringRun = dlg->Core().IsStopped();
        scanning = dlg->Core().IsScanning();
    };
    // The trailing slash is dropped: the log and NextJob().folder both show t without it.
    Start(t + "/", Operation::kCleanTemporaries);

    EXPECT_EQ(titleDuringRun, "Clean unnecessary temporary files (final operation) ");
    EXPECT_EQ(buttonsDuringRun, "0 0 0");
    EXPECT_TRUE(stopShown);
    EXPECT_FALSE(stopFlagDuringRun);
    EXPECT_TRUE(scanning);

    // Each folder's line comes before its own verdicts and before its subfolders, here CVS, empty
    // and sub. The empty folder gets a line but no verdict, and it is not removed.
    EXPECT_EQ(Log(*dlg)->text(), kCleanStart + Folder(t) + Verdict("Deleted", t + "/.#.") +
                                     Verdict("Deleted", t + "/.#.x.c.1.2") + Folder(t + "/CVS") +
                                     Verdict("Deleted", t + "/CVS/.#.e") + Folder(t + "/empty") +
                                     Folder(t + "/sub") + Verdict("Error", t + "/sub/.#.locked") +
                                     CleanSummary(3, 1));
    // After the run only the three deleted names are gone; the locked file is still there because
    // its removal was made to fail.
    EXPECT_EQ(ListTree(t), (std::vector<std::string>{".#", ".#x.c.1.2", "CVS/", "CVS/Root", "a.#.b",
                                                     "empty/", "sub/", "sub/.#.locked"}));
    EXPECT_EQ(dlg->Core().Result().done, 3);
    EXPECT_EQ(dlg->Core().Result().errors, 1);
    EXPECT_EQ(dlg->Core().Result().skipped, 1);  // the cleanup leaves it alone
    // The dialog stays on the run step with the buttons at 1 0 1 and the stop flag set, although
    // this run ended by itself and not through Stop.
    EXPECT_EQ(dlg->Core().CurrentStep(), Step::kRun);
    EXPECT_EQ(dlg->Core().NextJob().folder, t);
    EXPECT_EQ(ButtonStates(*dlg), "1 0 1");
    EXPECT_TRUE(dlg->Core().IsStopped());
    EXPECT_FALSE(dlg->Core().IsScanning());
    // Neither run raised a prompt.
    EXPECT_TRUE(Prompts::shown().empty());

    // Back leads to the Operation page with the cleanup still chosen.
    Button(*dlg, kIdBack)->click();
    EXPECT_EQ(dlg->Core().CurrentStep(), Step::kChoose);
    EXPECT_EQ(dlg->Core().Title(), "Choose operation");
    // Back on the operation page the first of the three buttons is off, unlike on the run and
    // prepare pages.
    EXPECT_EQ(ButtonStates(*dlg), "0 1 1");
}

// The tree mixes Roots that match old, differ, fail to be written and sit outside a CVS folder, so
// one run yields 2 Modified, 1 Skipped and 1 Error. The Root holding old\r\n in a/CVS still counts
// as old, and mycvs/Root is rewritten too.
TEST_F(StepTest, ChangeOfRootRewritesTheMatchingRootFilesAndBackShowsTheNewRoot) {
    const std::string w = tmp / "wc";
    WriteFile(w + "/CVS/Root", "old\n");
    WriteFile(w + "/CVS/Entries", "D\n");
    WriteFile(w + "/a/CVS/Root", "old\r\n");
    WriteFile(w + "/b/CVS/Root", "other\n");
    WriteFile(w + "/c/CVS/Root", "old\n");
    MakeDirs(w + "/c/d");
    WriteFile(w + "/mycvs/Root", "old\n");
    // The write of this Root fails, which gives the Error verdict and keeps the folder's own Root
    // from being written in this run.
    disk.failReplace.insert(w + "/c/CVS/Root");

    Start(w, Operation::kChangeRoot);
    // For a change of root, Start stops on the prepare page with the new-root edit filled from the
    // folder's own Root, its newline removed.
    ASSERT_EQ(dlg->Core().CurrentStep(), Step::kPrepare);
    EXPECT_EQ(InputEdit(*dlg)->text(), "old");
    InputEdit(*dlg)->setText("new:/root");

    std::string titleDuringRun, buttonsDuringRun;
    // Only the first pump is recorded; it falls during the run, when the title has the
    // final-operation suffix and every button is off.
    dlg->onPump = [&](int call) {
        if (call == 1) {
            titleDuringRun = dlg->Core().Title();
            buttonsDuringRun = ButtonStates(*dlg);
        }
    };
    Button(*dlg, kIdNext)->click();

    EXPECT_EQ(titleDuringRun, "Change CVSROOT (server binding) (Final operation) ");
    EXPECT_EQ(buttonsDuringRun, "0 0 0");
    EXPECT_EQ(Log(*dlg)->text(),
              kChangeStart + Folder(w) + Folder(w + "/a") + Verdict("Modified", w + "/a/CVS/Root") +
                  Folder(w + "/b") + Verdict("Skipped", w + "/b/CVS/Root") + Folder(w + "/c") +
                  Verdict("Error", w + "/c/CVS/Root") + Folder(w + "/c/d") + Folder(w + "/mycvs") +
                  Verdict("Modified", w + "/mycvs/Root") + ChangeSummary(2, 1, 1));
    // The Root that failed leaves the folder's own Root for the same change run again.
    EXPECT_EQ(ReadFile(w + "/CVS/Root"), "old\n");
    // The new root is written with no trailing newline, and the CRLF line of a/CVS/Root is
    // replaced whole.
    EXPECT_EQ(ReadFile(w + "/a/CVS/Root"), "new:/root");
    EXPECT_EQ(ReadFile(w + "/b/CVS/Root"), "other\n");
    EXPECT_EQ(ReadFile(w + "/c/CVS/Root"), "old\n");
    EXPECT_EQ(ReadFile(w + "/mycvs/Root"), "new:/root");
    EXPECT_EQ(dlg->Core().Result().done, 2);
    EXPECT_EQ(dlg->Core().Result().skipped, 1);
    EXPECT_EQ(dlg->Core().Result().errors, 1);
    // After the run NextJob().currentRoot holds the root just written, even though the folder's
    // own Root file still reads old.
    EXPECT_EQ(dlg->Core().NextJob().currentRoot, "new:/root");
    EXPECT_EQ(ButtonStates(*dlg), "1 0 1");
    EXPECT_EQ(dlg->Core().CurrentStep(), Step::kRun);

    // Back reads the folder's Root file anew, and offers the new root typed for the rerun.
    Button(*dlg, kIdBack)->click();
    EXPECT_EQ(dlg->Core().CurrentStep(), Step::kPrepare);
    EXPECT_EQ(dlg->Core().Title(), "Change CVSROOT (server binding) (prepare)");
    EXPECT_EQ(ButtonStates(*dlg), "1 1 1");
    EXPECT_EQ(InputEdit(*dlg)->text(), "new:/root");
    // The object name of the second page control carries its control id after three characters.
    // mid(3).toInt() recovers that id so Ctl can find the edit, which shows the Root read from the
    // file: old.
    EXPECT_EQ(Ctl<QLineEdit>(*dlg, dlg->PageControls()[1]->objectName().mid(3).toInt())->text(),
              "old");
    // Reading the file anew stores the Root with its newline, old\n, while the edit shows it
    // without.
    EXPECT_EQ(dlg->Core().NextJob().currentRoot, "old\n");

    // Once the Root can be written, the same change finishes the job, the own Root last.
    disk.failReplace.clear();
    // The rerun writes c/CVS/Root and then the own Root, so done is 2 and errors 0. The Roots in a
    // and mycvs already hold the new root and add nothing to done.
    Button(*dlg, kIdNext)->click();
    EXPECT_EQ(ReadFile(w + "/c/CVS/Root"), "new:/root");
    EXPECT_EQ(ReadFile(w + "/CVS/Root"), "new:/root");
    EXPECT_EQ(dlg->Core().Result().done, 2);
    EXPECT_EQ(dlg->Core().Result().errors, 0);
    Button(*dlg, kIdBack)->click();
    // With the own Root now rewritten, Back shows new:/root as the current root.
    EXPECT_EQ(Ctl<QLineEdit>(*dlg, dlg->PageControls()[1]->objectName().mid(3).toInt())->text(),
              "new:/root");

    // Back from the prepare page leads to the operation page, where the edit shows the folder
    // again rather than a root.
    Button(*dlg, kIdBack)->click();
    EXPECT_EQ(dlg->Core().CurrentStep(), Step::kChoose);
    EXPECT_EQ(InputEdit(*dlg)->text(), Text(w));
}

// An empty new root gets one error box and changes nothing: the step, the page's controls, the
// stored new root (still the prefilled old) and the Root file all stay.
TEST_F(StepTest, AnEmptyNewRootIsRefusedAndNothingIsWritten) {
    const std::string w = tmp / "wc";
    WriteFile(w + "/CVS/Root", "old\n");
    Start(w, Operation::kChangeRoot);
    const std::vector<int> ids = PageIds(*dlg);
    InputEdit(*dlg)->clear();
    Button(*dlg, kIdNext)->click();
    ASSERT_NO_FATAL_FAILURE(ExpectOneErrorBox("You must define new CVSROOT"));
    EXPECT_EQ(dlg->Core().CurrentStep(), Step::kPrepare);
    // Equal page ids show that the prepare page was not rebuilt.
    EXPECT_EQ(PageIds(*dlg), ids);
    EXPECT_EQ(dlg->Core().NextJob().newRoot, "old");
    EXPECT_EQ(ReadFile(w + "/CVS/Root"), "old\n");
}

// Typing 1005 characters leaves 999 in the edit, so the edit's limit applies to keystrokes.
TEST_F(StepTest, TheNewRootEditTakesAtMost999CharactersAsTyped) {
    const std::string w = tmp / "wc";
    WriteFile(w + "/CVS/Root", "old\n");
    Start(w, Operation::kChangeRoot);
    InputEdit(*dlg)->clear();
    QTest::keyClicks(InputEdit(*dlg), QString(1005, QLatin1Char('r')));
    EXPECT_EQ(InputEdit(*dlg)->text().size(), 999);

    // A longer root already in the file is shown whole, not cut.
    const std::string longRoot(1200, 'x');
    // A Root of 1200 characters plus a newline, longer than the typing limit.
    WriteFile(w + "/CVS/Root", longRoot + "\n");
    // Back then Next reads the Root file again, so the edit is refilled with the long root, all
    // 1200 characters of it.
    Button(*dlg, kIdBack)->click();
    Button(*dlg, kIdNext)->click();
    EXPECT_EQ(InputEdit(*dlg)->text(), Text(longRoot));
}

// One refused entry: name labels the trace, and typed goes into the folder edit. Message and
// caption describe the expected error box, and stored is the folder NextJob() must hold
// afterwards.
struct RefusedFolder {
    const char* name;
    std::string typed;  // "@" stands for the temporary folder
    zendra::Operation operation;
    std::string message;
    const char* caption;
    std::string stored;
};

// Each case starts on the operation page and must end there with one critical Ok box. The caption
// is Error for an empty or missing folder and error for a folder without a readable Root.
TEST_F(StepTest, OperationPageRefusesWhatNamesNoUsableFolder) {
    const std::string t = tmp.path();
    MakeDirs(t + "/plain");
    WriteFile(t + "/file.txt", "x");
    // Its CVS folder a link to one elsewhere: never read through.
    WriteFile(t + "/elsewhere/CVS/Root", "a line kept secret\n");
    MakeDirs(t + "/linked");
    // The link makes linked/CVS point at elsewhere/CVS, whose Root exists; the expected refusal
    // names the link and never the line inside the file.
    std::filesystem::create_directory_symlink(t + "/elsewhere/CVS", t + "/linked/CVS");
    MakeDirs(t + "/upper/CVS");
    MakeDirs(t + "/lower/cvs");
    const std::string missing = "You specifiy not existing folder, please change it:\n";
    // Trailing slashes are dropped from the message and from stored, as the missing// case shows.
    // Text that is empty or made only of slashes stores an empty folder.
    const RefusedFolder cases[] = {
        {"empty", "", Operation::kCleanTemporaries, "You must define folder for processing",
         "Error", ""},
        {"only separators", "///", Operation::kCleanTemporaries, missing, "Error", ""},
        {"missing", t + "/missing//", Operation::kChangeRoot, missing + t + "/missing", "Error",
         t + "/missing"},
        // The Root file is named as it is on the disk, as far as it is there, the rest as CVS
        // writes it.
        {"no Root file", t + "/plain/", Operation::kChangeRoot,
         "You specify folder not managed by CVS:\n" + t + "/plain/CVS/Root", "error", t + "/plain"},
        {"a CVS folder without Root", t + "/upper", Operation::kChangeRoot,
         "You specify folder not managed by CVS:\n" + t + "/upper/CVS/Root", "error", t + "/upper"},
        {"a cvs folder without Root", t + "/lower", Operation::kChangeRoot,
         "You specify folder not managed by CVS:\n" + t + "/lower/cvs/Root", "error", t + "/lower"},
        {"a file", t + "/file.txt", Operation::kChangeRoot,
         "You specify folder not managed by CVS:\n" + t + "/file.txt/CVS/Root", "error",
         t + "/file.txt"},
        {"its CVS folder a link", t + "/linked", Operation::kChangeRoot,
         "Cannot read CVSROOT from:\n" + t + "/linked/CVS/Root\nIs a symbolic link", "error",
         t + "/linked"},
    };
    for (const RefusedFolder& c : cases) {
        SCOPED_TRACE(c.name);
        // Prompts are reset for each case, so exactly one box is counted for it.
        Prompts::reset();
        // The page ids taken before the attempt must match those after it, showing that the page
        // was not rebuilt.
        const std::vector<int> ids = PageIds(*dlg);
        Start(c.typed, c.operation);

        ASSERT_EQ(Prompts::shown().size(), 1u);
        const Prompts::Shown& box = Prompts::shown()[0];
        EXPECT_EQ(box.text.toStdString(), c.message);
        EXPECT_EQ(box.caption, c.caption);
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.buttons, QMessageBox::Ok);
        // The page stays as it was, with what was typed; what was read is kept.
        EXPECT_EQ(dlg->Core().CurrentStep(), Step::kChoose);
        EXPECT_EQ(PageIds(*dlg), ids);
        // The edit still shows the text exactly as typed, slashes included, even where the stored
        // folder drops them.
        EXPECT_EQ(InputEdit(*dlg)->text(), Text(c.typed));
        EXPECT_EQ(dlg->Core().NextJob().folder, c.stored);
        EXPECT_EQ(dlg->Core().NextJob().operation, c.operation);
    }
}

// For the cleanup a plain file passes validation without a box. The walk then reports it with one
// Error verdict, and the summary reads 0 done and 1 error.
TEST_F(StepTest, AFileIsAcceptedForTheCleanup) {
    WriteFile(tmp / "file.txt", "x");
    Start(tmp / "file.txt", Operation::kCleanTemporaries);
    EXPECT_TRUE(Prompts::shown().empty());
    // A file is no folder to walk: that is said, not passed over.
    EXPECT_EQ(Log(*dlg)->text(), kCleanStart + Folder(tmp / "file.txt") +
                                     Verdict("Error", tmp / "file.txt") + CleanSummary(0, 1));
}

TEST_F(StepTest, FolderTextIsTakenWholeUpToTheLongestPathTheSystemAccepts) {
    // The disk says every path below the prefix exists, so only the length decides.
    disk.existsBelow = tmp / "deep/";
    // Fills the path to 4095 characters: with a prefix of 30 characters, 4065 a's follow. Adding b
    // gives 4096 characters, one too many, which is refused with the not-existing message.
    const std::string longest = disk.existsBelow + std::string(4095 - disk.existsBelow.size(), 'a');
    Start(longest + "b", Operation::kCleanTemporaries);
    ASSERT_EQ(Prompts::shown().size(), 1u);
    EXPECT_EQ(Prompts::shown()[0].text.toStdString(),
              "You specifiy not existing folder, please change it:\n" + longest + "b");
    EXPECT_EQ(dlg->Core().CurrentStep(), Step::kChoose);

    // Exactly 4095 characters is accepted. No new box appears, the run starts and stores the path
    // whole, and the walk reports the path as an Error.
    Start(longest, Operation::kCleanTemporaries);
    EXPECT_EQ(Prompts::shown().size(), 1u);
    ASSERT_EQ(dlg->Core().CurrentStep(), Step::kRun);
    EXPECT_EQ(dlg->Core().NextJob().folder, longest);
    EXPECT_EQ(Log(*dlg)->text(),
              kCleanStart + Folder(longest) + Verdict("Error", longest) + CleanSummary(0, 1));
}

TEST_F(StepTest, StopAnsweredNoGoesOnAndYesEndsTheRunWithTheCountsSoFar) {
    // Acts at a chosen entry of the walk: one request at a time, every entry a turn of events.
    dlg->Core().SetJobs(1);
    const std::string t = tmp / "tree";
    for (const char* file : {".#.a", "d1/.#.b", "d1/e/.#.c", "d2/.#.d"})
        WriteFile(t + "/" + file, "x");

    // Pumps: 1 before ".#.a", 2 before "d1", 3 before "d1/.#.b", 4 before "d1/e", ...
    dlg->onPump = [&](int call) {
        // The first Stop is answered No, so the stop flag stays off and the walk goes on. The
        // second, just before d1/.#.b, is answered Yes and sets the flag.
        if (call == 1 || call == 3) {
            Prompts::setNextAnswer(call == 1 ? QMessageBox::No : QMessageBox::Yes);
            QTest::mouseClick(Ctl<QPushButton>(*dlg, kIdStop), Qt::LeftButton);
            EXPECT_EQ(dlg->Core().IsStopped(), call == 3);
        }
    };
    Start(t, Operation::kCleanTemporaries);

    // Each click of Stop asks the same Yes/No question: two clicks, two boxes.
    ASSERT_EQ(Prompts::shown().size(), 2u);
    for (const Prompts::Shown& box : Prompts::shown()) {
        EXPECT_EQ(box.text, "Abort operation?");
        EXPECT_EQ(box.caption, "request");
        EXPECT_EQ(box.icon, QMessageBox::Question);
        EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No);
    }
    // After Yes the folder already entered still goes through its entries; no other is entered.
    // The log says the run was stopped, not finished.
    EXPECT_EQ(Log(*dlg)->text(), kCleanStart + Folder(t) + Verdict("Deleted", t + "/.#.a") +
                                     Folder(t + "/d1") + Verdict("Deleted", t + "/d1/.#.b") +
                                     CleanSummary(2, 0, true));
    // d1/.#.b is deleted because d1 was already entered when Yes was given. d1/e and d2 are never
    // entered, so their files remain.
    EXPECT_EQ(ListTree(t),
              (std::vector<std::string>{"d1/", "d1/e/", "d1/e/.#.c", "d2/", "d2/.#.d"}));
    EXPECT_EQ(ButtonStates(*dlg), "1 0 1");
    EXPECT_TRUE(dlg->Core().IsStopped());
    // Once the run has ended, the Stop button no longer exists.
    EXPECT_EQ(Ctl(*dlg, kIdStop), nullptr);
}

TEST_F(StepTest, AStoppedChangeOfRootCanBeRunAgainToTheEnd) {
    // Acts at a chosen entry of the walk: one request at a time, every entry a turn of events.
    dlg->Core().SetJobs(1);
    // Sixty subfolders, m100 to m159, each hold an old Root, besides the own Root, which is
    // written last.
    const std::string w = tmp / "wc";
    WriteFile(w + "/CVS/Root", "old\n");  // listed first: its own folder's Root
    for (int i = 0; i < 60; ++i)
        WriteFile(w + "/m" + std::to_string(100 + i) + "/CVS/Root", "old\n");

    Start(w, Operation::kChangeRoot);
    InputEdit(*dlg)->setText("new:/root");
    dlg->onPump = [&](int) {
        // Checking the stop flag keeps Stop from being pressed again on later pumps once the first
        // Yes has taken effect.
        if (dlg->Core().Result().done == 20 && !dlg->Core().IsStopped()) {
            Prompts::setNextAnswer(QMessageBox::Yes);
            QTest::mouseClick(Ctl<QPushButton>(*dlg, kIdStop), Qt::LeftButton);
        }
    };
    Button(*dlg, kIdNext)->click();
    // The run stops at 20 rewritten Roots, and the own Root is untouched because it comes last.
    ASSERT_EQ(dlg->Core().Result().done, 20);
    EXPECT_EQ(ReadFile(w + "/CVS/Root"), "old\n");
    const std::string stopped = ChangeSummary(20, 0, 0, true);
    // Only the tail of the log is compared: the summary with 20 done and the stopped mark.
    EXPECT_EQ(Log(*dlg)->text().substr(Log(*dlg)->text().size() - stopped.size()), stopped);

    // Back shows the root the rest of the tree still holds, and offers the new root as typed
    // again; the same change finishes the job.
    dlg->onPump = nullptr;
    Button(*dlg, kIdBack)->click();
    // The own Root still holds old, so Back shows old as current while the edit keeps new:/root.
    EXPECT_EQ(Named<QLineEdit>(*dlg, "Current CVSROOT")->text(), "old");
    EXPECT_EQ(InputEdit(*dlg)->text(), "new:/root");
    Button(*dlg, kIdNext)->click();

    // The rerun rewrites the 40 remaining Roots and the own Root, 41 in all, and skips the 20 that
    // already hold new:/root.
    EXPECT_EQ(dlg->Core().Result().done, 41);
    EXPECT_EQ(dlg->Core().Result().skipped, 20);
    EXPECT_EQ(ReadFile(w + "/CVS/Root"), "new:/root");
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(ReadFile(w + "/m" + std::to_string(100 + i) + "/CVS/Root"), "new:/root") << i;
    // The own Root's Modified line comes just before the summary, confirming that it is written
    // last.
    const std::string end = Verdict("Modified", w + "/CVS/Root") + ChangeSummary(41, 20, 0);
    EXPECT_EQ(Log(*dlg)->text().substr(Log(*dlg)->text().size() - end.size()), end);
}

TEST_F(StepTest, AFolderWhoseOwnRootCannotBeReadIsRefused) {
    const std::string w = tmp / "wc";
    WriteFile(w + "/CVS/Root", "old\n");
    // A first line one character longer than kMaxRootLine, with no newline.
    WriteFile(tmp / "long/CVS/Root", std::string(zendra::kMaxRootLine + 1, 'x'));
    // Opening this Root fails, which gives the Permission denied reason.
    disk.failOpenFile.insert(w + "/CVS/Root");

    // The first attempt is refused and stays on the operation page, so the second Start begins
    // from the same page.
    Start(w, Operation::kChangeRoot);
    Start(tmp / "long", Operation::kChangeRoot);

    ASSERT_EQ(Prompts::shown().size(), 2u);
    EXPECT_EQ(Prompts::shown()[0].text.toStdString(),
              "Cannot read CVSROOT from:\n" + w + "/CVS/Root\nPermission denied");
    EXPECT_EQ(Prompts::shown()[1].text.toStdString(), "Cannot read CVSROOT from:\n" +
                                                          tmp / "long/CVS/Root" +
                                                          "\nIts first line is too long to be a "
                                                          "CVSROOT.");
    for (const Prompts::Shown& box : Prompts::shown()) {
        EXPECT_EQ(box.caption, "error");
        EXPECT_EQ(box.icon, QMessageBox::Critical);
    }
    EXPECT_EQ(dlg->Core().CurrentStep(), Step::kChoose);
}

TEST_F(StepTest, CloseAndEscapeAreRefusedWhileTheScanRunsEvenAfterAConfirmedStop) {
    // Acts at a chosen entry of the walk: one request at a time, every entry a turn of events.
    dlg->Core().SetJobs(1);
    const std::string t = tmp / "tree";
    // None of these names is a temporary, so the stopped summary shows 0 done and 0 errors.
    for (const char* file : {"d1/x", "d1/y", "d2/z"})
        WriteFile(t + "/" + file, "x");

    int attempts = 0;
    dlg->onPump = [&](int call) {
        // Stop is confirmed with Yes at the second pump; the close attempts below run on every
        // pump, both before and after that.
        if (call == 2) {
            Prompts::setNextAnswer(QMessageBox::Yes);
            Ctl<QPushButton>(*dlg, kIdStop)->click();
            ASSERT_TRUE(dlg->Core().IsStopped());
        }
        // Before and after the stop: the close button, the window menu's Close, a close
        // event from outside, Escape.
        EXPECT_FALSE(dlg->close());
        // None of the four attempts may hide the window or raise a box; the prompt count checked
        // after the run stays at one.
        WindowMenu(*dlg)->actions().at(1)->trigger();
        QCoreApplication::postEvent(dlg.get(), new QCloseEvent);
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        EXPECT_TRUE(dlg->isVisible());
        ++attempts;
    };
    Start(t, Operation::kCleanTemporaries);

    // At least four pumps took place, so the attempts were made both before and after the stop.
    EXPECT_GE(attempts, 4);
    ASSERT_EQ(Prompts::shown().size(), 1u);  // only "Abort operation?"
    EXPECT_TRUE(dlg->isVisible());
    const std::string stopped = CleanSummary(0, 0, true);
    EXPECT_EQ(Log(*dlg)->text().substr(Log(*dlg)->text().size() - stopped.size()), stopped);

    // Once the summary is written the window may close again.
    dlg->onPump = nullptr;
    // Lets any events still queued be handled before the window is closed for real.
    QCoreApplication::processEvents();
    Prompts::setNextAnswer(QMessageBox::Yes);
    // Now closing asks Quit CVS tools?, and the Yes answer set just before it lets the window
    // hide.
    dlg->close();
    EXPECT_EQ(Prompts::shown().back().text, "Quit CVS tools?");
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(StepTest, ReturnInAnEditPressesNextEvenThoughThePageGoesWithIt) {
    const std::string w = tmp / "wc";
    WriteFile(w + "/CVS/Root", "old\n");
    InputEdit(*dlg)->setText(Text(w));
    // Only the press: the edit is gone by the time a key would be released.
    QTest::keyPress(InputEdit(*dlg), Qt::Key_Return);
    // The first Return, on the folder edit, takes the folder and moves to the prepare page. The
    // second, on the new-root edit, runs the change, so /new is written.
    ASSERT_EQ(dlg->Core().CurrentStep(), Step::kPrepare);
    InputEdit(*dlg)->setText("/new");
    QTest::keyPress(InputEdit(*dlg), Qt::Key_Return);
    EXPECT_EQ(dlg->Core().CurrentStep(), Step::kRun);
    EXPECT_EQ(ReadFile(w + "/CVS/Root"), "/new");
}

TEST_F(StepTest, BrowseFillsTheFolderEditOnlyWhenAFolderIsChosen) {
    InputEdit(*dlg)->setText("typed");
    // An empty folder from the picker leaves the typed text as it was.
    Prompts::setNextFolder(QString());
    Button(*dlg, kIdBrowse)->click();
    EXPECT_EQ(InputEdit(*dlg)->text(), "typed");

    Prompts::setNextFolder("/some/where");
    Button(*dlg, kIdBrowse)->click();
    EXPECT_EQ(InputEdit(*dlg)->text(), "/some/where");

    // The picker opened once for each click, both times with the same title.
    EXPECT_EQ(Prompts::pickerTitles(),
              (std::vector<QString>{"Select directory", "Select directory"}));
    // Nothing is taken or checked before "Next >>".
    EXPECT_EQ(dlg->Core().NextJob().folder, "");
    EXPECT_EQ(dlg->Core().CurrentStep(), Step::kChoose);
    EXPECT_TRUE(Prompts::shown().empty());
}

TEST_F(StepTest, TheDescriptionIsThatOfTheOperationTheListShowsHoweverItWasChosen) {
    QComboBox* combo = OperationList(*dlg);
    const QString description0 = Description(*dlg)->text();
    // Activating the window gives the list focus, which the key clicks need.
    QApplication::setActiveWindow(dlg.get());
    ASSERT_EQ(QApplication::focusWidget(), combo);

    // The arrow keys on the closed list.
    QTest::keyClick(combo, Qt::Key_Down);
    // One step down from the change of root is the cleanup, and the stored operation and the
    // description follow at once.
    EXPECT_EQ(combo->currentIndex(), Index(Operation::kCleanTemporaries));
    EXPECT_EQ(dlg->Core().NextJob().operation, Operation::kCleanTemporaries);
    EXPECT_NE(Description(*dlg)->text(), description0);
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_EQ(combo->currentIndex(), Index(Operation::kChangeRoot));
    EXPECT_EQ(dlg->Core().NextJob().operation, Operation::kChangeRoot);
    EXPECT_EQ(Description(*dlg)->text(), description0);

    // An item picked in the open list.
    combo->showPopup();
    // Row 1 of the open list is the cleanup, as the index after the click shows.
    QAbstractItemView* list = combo->view();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(1, 0)).center());
    // Lets the click on the list be handled before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(combo->currentIndex(), Index(Operation::kCleanTemporaries));
    EXPECT_EQ(dlg->Core().NextJob().operation, Operation::kCleanTemporaries);
    EXPECT_NE(Description(*dlg)->text(), description0);

    // The list opened and closed again, nothing picked.
    combo->showPopup();
    // Closing the list without a pick keeps the cleanup and its description.
    combo->hidePopup();
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg->Core().NextJob().operation, Operation::kCleanTemporaries);
    EXPECT_NE(Description(*dlg)->text(), description0);

    // "Next >>" takes the operation the list shows.
    QTest::keyClick(combo, Qt::Key_Up);
    // Up returns the list to the change of root. With a folder that holds a Root, Next then lands
    // on that operation's prepare page.
    MakeDirs(tmp / "tree");
    WriteFile(tmp / "tree/CVS/Root", "root\n");
    InputEdit(*dlg)->setText(Text(tmp / "tree"));
    Button(*dlg, kIdNext)->click();
    EXPECT_EQ(dlg->Core().NextJob().operation, Operation::kChangeRoot);
    EXPECT_EQ(dlg->Core().Title(), "Change CVSROOT (server binding) (prepare)");
}

TEST_F(StepTest, LogTextGoesToTheEndWhateverTheUserSelectsOrClicksInThePane) {
    const std::string t = tmp / "tree";
    for (const char* file : {"a/.#.1", "b/.#.2", "c/.#.3"})
        WriteFile(t + "/" + file, "x");
    // Pumps 2, 4 and 6 click in the pane, select all, and drag a selection. The full log must
    // still read in walk order, so appended text does not land at the click or the selection.
    dlg->onPump = [&](int call) {
        LogView* log = Log(*dlg);
        if (call == 2) {
            QTest::mouseClick(log->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        } else if (call == 4) {
            log->selectAll();
        } else if (call == 6) {
            QTest::mousePress(log->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
            QTest::mouseMove(log->viewport(), QPoint(60, 20));
            QTest::mouseRelease(log->viewport(), Qt::LeftButton, {}, QPoint(60, 20));
        }
    };
    Start(t, Operation::kCleanTemporaries);
    EXPECT_EQ(Log(*dlg)->text(), kCleanStart + Folder(t) + Folder(t + "/a") +
                                     Verdict("Deleted", t + "/a/.#.1") + Folder(t + "/b") +
                                     Verdict("Deleted", t + "/b/.#.2") + Folder(t + "/c") +
                                     Verdict("Deleted", t + "/c/.#.3") + CleanSummary(3, 0));
}

TEST_F(StepTest, LogFollowsTheEndUnlessTheUserScrolledAway) {
    // Acts at a chosen entry of the walk: one request at a time, every entry a turn of events.
    dlg->Core().SetJobs(1);
    // Forty empty folders each add a Folder line, which makes the log long enough to scroll.
    for (int i = 0; i < 40; ++i)
        MakeDirs(tmp / ("tree/f" + std::to_string(100 + i)));
    Start(tmp / "tree", Operation::kCleanTemporaries);
    const QScrollBar* bar = Log(*dlg)->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    // After the run the bar sits at its maximum, so the log followed the end.
    EXPECT_EQ(bar->value(), bar->maximum());

    // A second run, scrolled back to the top by the user while it goes on.
    bool scrolled = false;
    // At the first pump where the log can scroll, Home moves it to the top, and only once.
    dlg->onPump = [&](int) {
        if (!scrolled && Log(*dlg)->verticalScrollBar()->maximum() > 2) {
            QTest::keyClick(Log(*dlg), Qt::Key_Home);
            scrolled = true;
        }
    };
    // Back and Next run the cleanup again on the same folder.
    Button(*dlg, kIdBack)->click();
    Button(*dlg, kIdNext)->click();
    bar = Log(*dlg)->verticalScrollBar();
    EXPECT_TRUE(scrolled);
    EXPECT_GT(bar->maximum(), 20);
    // The bar stays at the top even though the log grew past 20 steps of scroll, while the summary
    // is still appended at the end.
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(Log(*dlg)->text().substr(Log(*dlg)->text().size() - CleanSummary(0, 0).size()),
              CleanSummary(0, 0));
}

// Runs cvs with its arguments in folder; its exit code, with the output in out.
int Cvs(const std::string& folder, const QStringList& arguments, QString* out = nullptr) {
    QProcess cvs;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // CVSROOT is removed so that cvs takes its root from -d or from the working copy's CVS/Root,
    // not from the environment.
    env.remove("CVSROOT");
    cvs.setProcessEnvironment(env);
    cvs.setWorkingDirectory(Text(folder));
    // Error output is merged into the same stream, so out holds both.
    cvs.setProcessChannelMode(QProcess::MergedChannels);
    cvs.start("cvs", arguments);
    // A run that has not finished within 60 seconds returns -1, and so does one that did not exit
    // normally.
    if (!cvs.waitForFinished(60000)) return -1;
    if (out) *out = QString::fromLocal8Bit(cvs.readAll());
    return cvs.exitStatus() == QProcess::NormalExit ? cvs.exitCode() : -1;
}

TEST_F(StepTest, WorkingCopyOfTheRealCvsFollowsItsRepositoryToANewPlace) {
    // Skips the test unless a cvs executable is found on the path.
    if (QStandardPaths::findExecutable("cvs").isEmpty()) GTEST_SKIP() << "cvs is not installed";
    const std::string repo = tmp / "repo";
    const std::string moved = tmp / "moved-repo";
    WriteFile(tmp / "import/a.txt", "a\n");
    WriteFile(tmp / "import/sub/b.txt", "b\n");
    // A real repository is created, imported into as mod and checked out into wc, so the Root
    // files in wc hold the repository path.
    ASSERT_EQ(Cvs(tmp.path(), {"-d", Text(repo), "init"}), 0);
    ASSERT_EQ(
        Cvs(tmp / "import", {"-d", Text(repo), "import", "-m", "m", "mod", "vendor", "start"}), 0);
    ASSERT_EQ(Cvs(tmp.path(), {"-d", Text(repo), "checkout", "-d", "wc", "mod"}), 0);
    const std::string wc = tmp / "wc";
    // A name that matches the cleanup's rule, left for the cleanup at the end.
    WriteFile(wc + "/.#.a.txt.1.1", "old a\n");
    // Moving the repository leaves the Roots in wc pointing at a path that no longer exists.
    std::filesystem::rename(repo, moved);

    // The change of root, as a user goes through it.
    Start(wc, Operation::kChangeRoot);
    ASSERT_EQ(dlg->Core().CurrentStep(), Step::kPrepare);
    // The prefilled root is the repository path that cvs wrote at checkout.
    EXPECT_EQ(InputEdit(*dlg)->text(), Text(repo));
    InputEdit(*dlg)->setText(Text(moved));
    Button(*dlg, kIdNext)->click();
    const std::string log(Log(*dlg)->text());
    EXPECT_NE(log.find(Verdict("Modified", wc + "/CVS/Root")), std::string::npos) << log;
    EXPECT_NE(log.find(Verdict("Modified", wc + "/sub/CVS/Root")), std::string::npos) << log;
    // Both Roots are rewritten, with none skipped and none failed.
    EXPECT_EQ(log.substr(log.size() - ChangeSummary(2, 0, 0).size()), ChangeSummary(2, 0, 0));

    QString status;
    // cvs update succeeds only once the new root reaches the moved repository, and status then
    // names the file under the moved path.
    EXPECT_EQ(Cvs(wc, {"-q", "update"}), 0);
    EXPECT_EQ(Cvs(wc, {"status", "a.txt"}, &status), 0);
    EXPECT_TRUE(status.contains(Text(moved + "/mod/a.txt,v"))) << status.toStdString();

    // Then the cleanup of the same working copy.
    Button(*dlg, kIdBack)->click();
    // Two Backs return to the operation page for the second operation.
    Button(*dlg, kIdBack)->click();
    Start(wc, Operation::kCleanTemporaries);
    // The temporary is gone and cvs still updates, so the working copy remains usable after the
    // cleanup.
    EXPECT_FALSE(Exists(wc + "/.#.a.txt.1.1"));
    EXPECT_NE(Log(*dlg)->text().find(Verdict("Deleted", wc + "/.#.a.txt.1.1")), std::string::npos);
    EXPECT_EQ(Cvs(wc, {"-q", "update"}), 0);
}

}  // namespace
}  // namespace zendra::test
