#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "log_lines.h"
#include "recording_face.h"
#include "root_file.h"
#include "test.h"
#include "test_disk.h"
#include "virtual_disk.h"
#include "wizard_core.h"

namespace zendra::test {
namespace {

using Step = WizardCore::Step;
using namespace std::chrono_literals;

constexpr char kChangeName[] = "Change CVSROOT (server binding)";
constexpr char kCleanName[] = "Clean unnecessary temporary files";

std::string States(const ButtonStates& b) {
    return std::string(b.back ? "1" : "0") + (b.next ? " 1" : " 0") + (b.exit ? " 1" : " 0") +
           (b.stop ? " stop" : "");
}

// The path a run logs for a path of the disk.
std::string P(const std::string& path) {
    std::string made = path;
    for (char& c : made) {
        if (c == '/') c = kPathSeparator;
    }
    return made;
}

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        disk.AddFile("wc/CVS/Root", "old\n");
        disk.AddFile("wc/a/CVS/Root", "old\r\n");
        disk.AddFile("wc/b/CVS/Root", "other\n");
        disk.AddFile("wc/b/.#.x", "x");
        disk.AddFile("wc/c/.#.y", "y");
        core.ShowStep();
    }
    void TearDown() override { disk.onCall = nullptr; }

    // "Next >>" with the operation and text the page holds; then the run's end awaited.
    void Next(Operation operation, const std::string& text) {
        core.OnNext({static_cast<int>(operation), text});
        ASSERT_TRUE(face.RunUntil([this] { return !core.IsScanning(); }));
    }
    void Next(const std::string& text) { Next(core.NextJob().operation, text); }
    void Back() { core.OnBack(); }

    VirtualDisk disk;
    RecordingFace face;
    // What the core calls at every turn of a run, when set.
    std::function<void(int)> onTurn;
    WizardCore core{face, &disk, [this](int turn) {
                        if (onTurn) onTurn(turn);
                    }};
};

TEST_F(CoreTest, EachStepShowsItsPageTitleAndButtonsAndLeadsWhereTheButtonsSay) {
    struct Expect {
        Step step;
        WizardPage page;
        std::string title;
        std::string buttons;
    };
    const Expect choose{Step::kChoose, WizardPage::kOperation, "Choose operation", "0 1 1"};
    const Expect prepare{Step::kPrepare, WizardPage::kRoot, std::string(kChangeName) + " (prepare)",
                         "1 1 1"};
    const Expect changed{Step::kRun, WizardPage::kRun,
                         std::string(kChangeName) + " (Final operation) ", "1 0 1"};
    const Expect cleaned{Step::kRun, WizardPage::kRun,
                         std::string(kCleanName) + " (final operation) ", "1 0 1"};
    auto expect = [&](const Expect& e, const char* where) {
        SCOPED_TRACE(where);
        EXPECT_EQ(core.CurrentStep(), e.step);
        EXPECT_EQ(face.page.page, e.page);
        EXPECT_EQ(face.page.title, e.title);
        EXPECT_EQ(core.Title(), e.title);
        EXPECT_EQ(States(face.buttons), e.buttons);
    };

    expect(choose, "start");
    EXPECT_EQ(face.page.operations, (std::vector<std::string>{kChangeName, kCleanName}));
    EXPECT_EQ(face.page.operation, 0);
    EXPECT_EQ(face.description.substr(0, 29), "    This operation allows to ");

    Next(Operation::kChangeRoot, "wc/");
    expect(prepare, "Next on the Operation page, change of root");
    EXPECT_EQ(core.NextJob().folder, "wc");
    EXPECT_EQ(face.page.currentRoot, "old");
    EXPECT_EQ(face.page.newRoot, "old");
    EXPECT_EQ(core.NextJob().currentRoot, "old\n");

    Back();
    expect(choose, "Back on the Root page");
    EXPECT_EQ(face.page.folder, "wc");
    Back();  // disabled there: nothing
    expect(choose, "Back on the Operation page");

    Next(Operation::kChangeRoot, "wc");
    Next("new:/root");
    expect(changed, "Next on the Root page");
    const int pages = face.pages;
    Next("ignored");  // disabled there: nothing
    EXPECT_EQ(face.pages, pages);
    Back();
    expect(prepare, "Back after the change of root");
    EXPECT_EQ(face.page.currentRoot, "new:/root");  // read anew
    Back();

    core.OnOperationCloseUp(1);
    EXPECT_EQ(core.NextJob().operation, Operation::kCleanTemporaries);
    EXPECT_EQ(face.description.substr(0, 27), "    Deleting some unnecessa");
    core.OnOperationCloseUp(2);  // names no operation: nothing changes
    EXPECT_EQ(core.NextJob().operation, Operation::kCleanTemporaries);
    Next(Operation::kCleanTemporaries, "wc");
    expect(cleaned, "Next on the Operation page, cleanup");
    Back();
    expect(choose, "Back after the cleanup");
    EXPECT_EQ(face.page.operation, 1);
    EXPECT_TRUE(face.errors.empty());
    EXPECT_TRUE(face.asked.empty());
}

// On the system's file system, where an empty name names nothing.
TEST(CoreRefusal, EveryRefusalIsToldWithItsCaptionAndThePageStays) {
    TempDir tmp;
    MakeDirs(tmp / "plain");
    WriteFile(tmp / "wc/CVS/Root", "old\n");
    WriteFile(tmp / "long/CVS/Root", std::string(kMaxRootLine + 1, 'x'));
    TestDisk disk;
    RecordingFace face;
    WizardCore core(face, &disk);
    core.ShowStep();
    struct Case {
        Operation operation;
        std::string folder;   // typed on the Operation page
        std::string newRoot;  // typed on the Root page, when the folder is taken
        std::string error;    // "text|caption"
    } cases[] = {
        {Operation::kCleanTemporaries, "", "", "You must define folder for processing|Error"},
        {Operation::kCleanTemporaries, tmp / "nowhere", "",
         "You specifiy not existing folder, please change it:\n" + tmp / "nowhere" + "|Error"},
        {Operation::kChangeRoot, tmp / "plain", "",
         "You specify folder not managed by CVS:\n" + tmp / "plain/CVS/Root" + "|error"},
        {Operation::kChangeRoot, tmp / "long", "",
         "Cannot read CVSROOT from:\n" + tmp / "long/CVS/Root" +
             "\nIts first line is too long to be a CVSROOT.|error"},
        {Operation::kChangeRoot, tmp / "wc", " \t", "You must define new CVSROOT|error"},
        {Operation::kChangeRoot, tmp / "wc", "a:b:c",
         "The new CVSROOT is not one cvs can use"},  // its text: the engine's tests
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + " " + c.newRoot);
        face.errors.clear();
        core.OnNext({static_cast<int>(c.operation), c.folder});
        if (!c.newRoot.empty()) {
            ASSERT_EQ(core.CurrentStep(), Step::kPrepare);
            const int pages = face.pages;
            core.OnNext({0, c.newRoot});
            EXPECT_EQ(core.CurrentStep(), Step::kPrepare);
            EXPECT_EQ(face.pages, pages);  // the page stays, with what was typed
            core.OnBack();
        }
        ASSERT_EQ(face.errors.size(), 1u);
        if (c.newRoot == "a:b:c") {
            EXPECT_EQ(face.errors[0].substr(face.errors[0].size() - 6), "|error");
        } else {
            EXPECT_EQ(face.errors[0], c.error);
        }
        EXPECT_EQ(core.CurrentStep(), Step::kChoose);
        EXPECT_EQ(core.NextJob().operation, c.operation);  // taken even when the folder is refused
        EXPECT_FALSE(core.IsScanning());
    }
    EXPECT_EQ(ReadFile(tmp / "wc/CVS/Root"), "old\n");
}

TEST_F(CoreTest, ExitAsksInEveryStepOnlyYesEndsAndNothingEndsTheWizardDuringARun) {
    auto exitAnswered = [&](bool yes) {
        face.answers = {yes};
        face.closed.reset();
        core.OnClose();
        EXPECT_EQ(face.asked.back(), "Quit CVS tools?|Request");
        EXPECT_EQ(face.closed, yes ? std::optional(WizardEnd::kQuit) : std::nullopt);
    };
    // On the Operation page, the Root page, and after a run.
    exitAnswered(false);
    exitAnswered(true);
    Next(Operation::kChangeRoot, "wc");
    exitAnswered(false);
    exitAnswered(true);
    EXPECT_EQ(core.CurrentStep(), Step::kPrepare);

    // During a run: neither Exit nor Escape does anything, not even after a confirmed stop.
    core.SetJobs(1);
    int turns = 0;
    onTurn = [&](int turn) {
        turns = turn;
        if (turn == 2) {
            face.answers = {true};
            core.OnStop();
        }
        face.closed.reset();
        const size_t asked = face.asked.size();
        core.OnClose();
        core.OnEscape();
        EXPECT_EQ(face.asked.size(), asked);
        EXPECT_FALSE(face.closed);
    };
    Next("new:/root");
    EXPECT_GE(turns, 2);
    EXPECT_EQ(face.asked.back(), "Abort operation?|request");
    exitAnswered(false);
    exitAnswered(true);

    // Escape on an idle page ends the wizard at once, without a question.
    const size_t asked = face.asked.size();
    core.OnEscape();
    EXPECT_EQ(face.closed, WizardEnd::kCancel);
    EXPECT_EQ(face.asked.size(), asked);
}

TEST_F(CoreTest, StopAtAChosenEntryAsksAndYesEndsTheRunWithTheCountsSoFar) {
    disk.AddFile("wc/d/.#.z", "z");
    core.SetJobs(1);
    // Turns: 1 before the top is told, then one after every entry: 2 after "CVS", 3 after
    // "CVS/Root", 4 after "a", ..., 7 after "b", 8 after "b/.#.x".
    std::vector<int> stopsAt;
    onTurn = [&](int turn) {
        if (turn == 3 || turn == 8) {
            stopsAt.push_back(turn);
            face.answers = {turn == 8};
            core.OnStop();
            EXPECT_EQ(core.IsStopped(), turn == 8);
            EXPECT_TRUE(core.IsScanning());
            EXPECT_EQ(States(face.buttons), "0 0 0 stop");
        }
    };
    Next(Operation::kCleanTemporaries, "wc");

    EXPECT_EQ(stopsAt, (std::vector<int>{3, 8}));
    EXPECT_EQ(face.asked, (std::vector<std::string>(2, "Abort operation?|request")));
    // What the walk had entered is finished; nothing else is entered.
    EXPECT_EQ(face.log, kCleanStart + Folder("wc") + Folder(P("wc/CVS")) + Folder(P("wc/a")) +
                            Folder(P("wc/a/CVS")) + Folder(P("wc/b")) +
                            Verdict("Deleted", P("wc/b/.#.x")) + CleanSummary(1, 0, true));
    EXPECT_FALSE(disk.Has("wc/b/.#.x"));
    EXPECT_TRUE(disk.Has("wc/c/.#.y"));
    EXPECT_EQ(core.Result().done, 1);
    EXPECT_TRUE(core.IsStopped());
    EXPECT_FALSE(core.IsScanning());
    EXPECT_EQ(States(face.buttons), "1 0 1");
}

TEST_F(CoreTest, AfterAStopTheRootPageOffersTheNewRootAsTypedAndTheRootTheTreeHolds) {
    core.SetJobs(1);
    onTurn = [&](int turn) {
        if (turn != 3) return;
        face.answers = {true};
        core.OnStop();
    };
    Next(Operation::kChangeRoot, "wc");
    Next("  new:/root ");
    ASSERT_EQ(face.log.substr(face.log.size() - ChangeSummary(1, 0, 0, true).size()),
              ChangeSummary(1, 0, 0, true));
    EXPECT_EQ(disk.Content("wc/CVS/Root"), "old\n");  // the own Root is left for the end

    Back();
    EXPECT_EQ(face.page.currentRoot, "old");
    EXPECT_EQ(face.page.newRoot, "  new:/root ");
    // Taken as it is offered, it finishes the job.
    onTurn = nullptr;
    Next(face.page.newRoot);
    EXPECT_EQ(face.log.substr(face.log.size() - ChangeSummary(1, 2, 0).size()),
              ChangeSummary(1, 2, 0));
    EXPECT_EQ(disk.Content("wc/CVS/Root"), "new:/root");

    // Once the run went to its end, the root read is offered again; so after the Operation page.
    Back();
    EXPECT_EQ(face.page.newRoot, "new:/root");
    onTurn = [&](int turn) {
        if (turn != 3) return;
        face.answers = {true};
        core.OnStop();
    };
    Next("other:/root");
    Back();
    EXPECT_EQ(face.page.newRoot, "other:/root");
    Back();
    Next(Operation::kChangeRoot, "wc");
    EXPECT_EQ(face.page.newRoot, "new:/root");
}

TEST_F(CoreTest, AfterARootThatCouldNotBeWrittenTheOwnRootIsLeftAndTheSameChangeFinishesTheJob) {
    disk.failReplace[P("wc/a/CVS/Root")] = std::make_error_code(std::errc::permission_denied);
    Next(Operation::kChangeRoot, "wc");
    Next("new:/root");
    EXPECT_EQ(face.log.substr(face.log.size() - ChangeSummary(0, 1, 1).size()),
              ChangeSummary(0, 1, 1));
    EXPECT_EQ(disk.Content("wc/CVS/Root"), "old\n");

    // The Root page shows the root the tree still holds and offers the new root typed.
    Back();
    EXPECT_EQ(face.page.currentRoot, "old");
    EXPECT_EQ(face.page.newRoot, "new:/root");
    disk.failReplace.clear();
    Next(face.page.newRoot);
    EXPECT_EQ(face.log.substr(face.log.size() - ChangeSummary(2, 1, 0).size()),
              ChangeSummary(2, 1, 0));
    EXPECT_EQ(disk.Content("wc/CVS/Root"), "new:/root");
    EXPECT_EQ(disk.Content("wc/a/CVS/Root"), "new:/root");
}

TEST_F(CoreTest, ARootThePlatformsClientCannotReadIsTakenAndNotedInTheLogsStartLines) {
    // A method only the other client knows: no box, the run goes on, the log's start says so.
    const std::string root = kPlatformClient == CvsClient::kCvs112
                                 ? ":ssh:me@new.example.org:/cvs"
                                 : ":extssh:me@new.example.org:/cvs";
    const std::string note = kPlatformClient == CvsClient::kCvs112
                                 ? "cvs 1.12 does not know the method ssh (it reads :ext: with "
                                   "CVS_RSH=ssh)"
                                 : "CVSNT does not know the method extssh (it reads :ssh:)";
    Next(Operation::kChangeRoot, "wc");
    Next(root);
    EXPECT_TRUE(face.errors.empty());
    EXPECT_TRUE(face.log.starts_with(kChangeStart + std::string("Note: ") + note + ".\r\n\r\n" +
                                     Folder("wc")))
        << face.log;
    EXPECT_EQ(disk.Content("wc/CVS/Root"), root);
    EXPECT_EQ(disk.Content("wc/a/CVS/Root"), root);

    // A root both read gets no note.
    Back();
    face.log.clear();
    Next(":pserver:anon@new.example.org:/cvs");
    EXPECT_TRUE(face.log.starts_with(kChangeStart + Folder("wc"))) << face.log;
}

TEST_F(CoreTest, ARunEndsWithFinishedAndTheCountsAndBrowseOnlyFillsTheEdit) {
    disk.failRemove[P("wc/c/.#.y")] = std::make_error_code(std::errc::permission_denied);
    // A change of root first, which skips wc/b's Root.
    Next(Operation::kChangeRoot, "wc");
    Next("new:/root");
    ASSERT_EQ(core.Result().skipped, 1);
    Back();
    Back();
    face.log.clear();
    Next(Operation::kCleanTemporaries, "wc");
    EXPECT_EQ(face.log, kCleanStart + Folder("wc") + Folder(P("wc/CVS")) + Folder(P("wc/a")) +
                            Folder(P("wc/a/CVS")) + Folder(P("wc/b")) +
                            Verdict("Deleted", P("wc/b/.#.x")) + Folder(P("wc/b/CVS")) +
                            Folder(P("wc/c")) + Verdict("Error", P("wc/c/.#.y")) +
                            CleanSummary(1, 1));
    EXPECT_EQ(core.Result().done, 1);
    EXPECT_EQ(core.Result().errors, 1);
    EXPECT_EQ(core.Result().skipped, 1);  // the cleanup leaves it alone

    Back();
    face.picked.reset();
    core.OnBrowse("~/x");
    EXPECT_EQ(face.input, "");
    EXPECT_NE(face.pickerStart.substr(0, 1), "~");
    face.picked = "chosen";
    core.OnBrowse("wc");
    EXPECT_EQ(face.pickerStart, "wc");
    EXPECT_EQ(face.input, "chosen");
    EXPECT_EQ(core.NextJob().folder, "wc");  // taken only by "Next >>"
}

// A tree of many folders on a disk that waits at every request.
void MakeWideTree(VirtualDisk& disk) {
    disk.AddFile("top/CVS/Root", "old\n");
    for (int i = 0; i < 40; ++i) {
        const std::string dir = "top/m" + std::to_string(100 + i);
        disk.AddFile(dir + "/CVS/Root", i % 5 ? "old\n" : "other\n");
        disk.AddFile(dir + "/.#.t", "t");
        for (int j = 0; j < 3; ++j)
            disk.AddFile(dir + "/s" + std::to_string(j) + "/CVS/Root", "old\n");
    }
}

void Wait(std::chrono::microseconds delay) {
    // Waited out on the clock: a sleep this short is no sleep on some systems.
    const auto until = std::chrono::steady_clock::now() + delay;
    while (std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
}

TEST(CoreRun, SixteenRequestsInFlightLogWhatOneAtATimeLogsInBatches) {
    std::string logs[2];
    int batches[2] = {};
    for (const int jobs : {1, 16}) {
        VirtualDisk disk;
        MakeWideTree(disk);
        disk.onCall = [](const char*, const std::string&) { Wait(100us); };
        RecordingFace face;
        WizardCore core(face, &disk);
        core.SetJobs(jobs);
        core.ShowStep();
        core.OnNext({0, "top"});
        core.OnNext({0, "new:/root"});
        ASSERT_TRUE(face.RunUntil([&] { return !core.IsScanning(); }));
        disk.onCall = nullptr;
        logs[jobs > 1] = face.log;
        batches[jobs > 1] = face.batches;
        EXPECT_EQ(disk.Content("top/CVS/Root"), "new:/root");
        EXPECT_EQ(core.Result().done, 1 + 32 + 120);
        EXPECT_EQ(core.Result().skipped, 8);
    }
    EXPECT_EQ(logs[1], logs[0]);
    // Handed over in fewer batches than lines.
    EXPECT_LT(batches[1], std::count(logs[1].begin(), logs[1].end(), '\n'));
}

TEST(CoreRun, WhileAbortIsAskedNoFolderIsEnteredAndNoFileChanged) {
    VirtualDisk disk;
    MakeWideTree(disk);
    std::atomic<int> calls = 0;
    disk.onCall = [&](const char*, const std::string&) {
        ++calls;
        Wait(2ms);
    };
    RecordingFace face;
    WizardCore core(face, &disk);  // 16 requests in flight
    core.ShowStep();
    core.OnNext({0, "top"});
    core.OnNext({0, "new:/root"});

    int during = -1;
    face.whileAsked = [&] {
        // What a thread had begun may finish: each request takes 2 ms, one at a time, and on a
        // busy machine a thread may wait long for its turn.
        std::this_thread::sleep_for(1s);
        const int before = calls;
        std::this_thread::sleep_for(300ms);
        during = calls - before;
    };
    bool asked = false;
    ASSERT_TRUE(face.RunUntil([&] { return !core.IsScanning(); },
                              [&] {
                                  if (asked || calls < 300) return;
                                  asked = true;
                                  face.answers = {false};
                                  core.OnStop();
                              }));
    disk.onCall = nullptr;
    ASSERT_TRUE(asked);
    EXPECT_EQ(during, 0);
    // Answered No, the run went on to its end.
    EXPECT_EQ(face.log.substr(face.log.size() - ChangeSummary(153, 8, 0).size()),
              ChangeSummary(153, 8, 0));
}

TEST(CoreRun, AStopConfirmedWhileTheChangesAreMadeDurableLeavesTheRunFinished) {
    VirtualDisk disk;
    MakeWideTree(disk);
    std::atomic<bool> syncing = false, release = false;
    disk.onCall = [&](const char* action, const std::string&) {
        if (std::string(action) != "sync") return;
        syncing = true;
        while (!release)
            std::this_thread::sleep_for(1ms);
    };
    RecordingFace face;
    WizardCore core(face, &disk);
    core.ShowStep();
    core.OnNext({0, "top"});
    core.OnNext({0, "new:/root"});
    bool stopped = false;
    ASSERT_TRUE(face.RunUntil([&] { return !core.IsScanning(); },
                              [&] {
                                  if (stopped || !syncing) return;
                                  stopped = true;
                                  face.answers = {true};
                                  core.OnStop();
                                  release = true;
                              }));
    disk.onCall = nullptr;
    ASSERT_TRUE(stopped);
    EXPECT_EQ(face.asked, std::vector<std::string>{"Abort operation?|request"});
    // Everything was done, the top's own Root included: the log says so.
    EXPECT_EQ(disk.Content("top/CVS/Root"), "new:/root");
    const std::string end = Verdict("Modified", P("top/CVS/Root")) + ChangeSummary(153, 8, 0);
    EXPECT_EQ(face.log.substr(face.log.size() - end.size()), end);
    EXPECT_TRUE(core.IsStopped());
}

TEST(CoreRun, ACoreThatGoesDuringARunStopsItAndWaitsForIt) {
    VirtualDisk disk;
    MakeWideTree(disk);
    std::atomic<int> calls = 0;
    disk.onCall = [&](const char*, const std::string&) {
        ++calls;
        Wait(200us);
    };
    RecordingFace face;
    {
        WizardCore core(face, &disk);
        core.ShowStep();
        core.OnNext({1, "top"});
        EXPECT_TRUE(core.IsScanning());
    }
    // Its thread has ended: the disk is left alone, and what the core posted does nothing.
    const int after = calls;
    int runs = 0;
    EXPECT_TRUE(face.RunUntil([&] { return ++runs > 20; }));
    EXPECT_EQ(calls, after);
    disk.onCall = nullptr;
}

}  // namespace
}  // namespace zendra::test
