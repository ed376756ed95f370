// The change of CVSROOT: which Root files are found, compared and rewritten, and how.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <thread>

#include "dry_run_disk.h"
#include "recorder.h"
#include "root_file.h"

namespace zendra::test {
namespace {

class RootChangeTest : public EngineTest {
protected:
    void SetUp() override {
        core.job.currentRoot = oldRoot;
        core.job.newRoot = newRoot;
    }
    const std::string oldRoot = ":pserver:anon@old.example.org:/cvs\n";
    const std::string newRoot = ":ext:me@new.example.org:/srv/cvs";
};

#ifndef _WIN32
struct stat StatOf(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st;
}
#endif

TEST_F(RootChangeTest, RewritesMatchingRootFilesWithoutEnteringCvsFolders) {
    WriteFile(dir / "CVS/Root", oldRoot);
    WriteFile(dir / "CVS/Entries", "/a.c/1.1///\n");
    WriteFile(dir / "CVS/sub/CVS/Root", oldRoot);  // inside a CVS folder: never reached
    WriteFile(dir / "lib/CVS/Root", ":local:/elsewhere\n");
    WriteFile(dir / "lib/CVS/Repository", "mod/lib\n");
    MakeDirs(dir / "nocvs/CVS");             // a CVS folder without Root: nothing at all
    WriteFile(dir / "mycvs/Root", oldRoot);  // "cvs/root" is an ending, not a folder name
    WriteFile(dir / "src/Root", oldRoot);    // a Root outside a CVS folder is left alone

    core.Run(Operation::kChangeRoot, top);

    // The folder's own Root comes last, once the rest of the tree is done.
    EXPECT_EQ(core.log, Folder(top) + Folder(dir / "lib") +
                            Verdict("Skipped", dir / "lib/CVS/Root") + Folder(dir / "mycvs") +
                            Verdict("Modified", dir / "mycvs/Root") + Folder(dir / "nocvs") +
                            Folder(dir / "src") + Verdict("Modified", dir / "CVS/Root"));
    EXPECT_EQ(core.counts.done, 2);
    EXPECT_EQ(core.counts.skipped, 1);
    EXPECT_EQ(core.counts.errors, 0);
    EXPECT_EQ(ReadFile(dir / "CVS/Root"), newRoot);
    EXPECT_EQ(ReadFile(dir / "CVS/sub/CVS/Root"), oldRoot);
    EXPECT_EQ(ReadFile(dir / "lib/CVS/Root"), ":local:/elsewhere\n");
    EXPECT_EQ(ReadFile(dir / "src/Root"), oldRoot);
    EXPECT_EQ(ReadFile(dir / "CVS/Entries"), "/a.c/1.1///\n");
    EXPECT_EQ(disk.syncCalls, 1);  // what was written is made durable, once
}

TEST_F(RootChangeTest, AStoppedChangeLeavesTheOwnRootSoThatRunningItAgainFinishesTheJob) {
    WriteFile(dir / "CVS/Root", oldRoot);
    for (int i = 0; i < 40; ++i)
        WriteFile(dir / ("m" + std::to_string(100 + i) + "/CVS/Root"), oldRoot);
    core.onPump = [](Recorder& r) {
        if (r.counts.done == 10) r.stop = true;
    };

    core.Run(Operation::kChangeRoot, top);

    EXPECT_EQ(core.counts.done, 10);
    EXPECT_EQ(ReadFile(dir / "CVS/Root"), oldRoot) << "the own Root was rewritten after a stop";
    EXPECT_EQ(core.log.find(dir / "CVS/Root"), std::string::npos);

    // The wizard shows the folder's own root again and runs the same change.
    core.onPump = nullptr;
    ASSERT_FALSE(core.TakeFolder(top));
    core.ReadCurrentRoot();
    ASSERT_EQ(core.job.currentRoot, oldRoot);
    core.log.clear();
    core.Run(Operation::kChangeRoot, top);

    EXPECT_EQ(core.counts.done, 31);
    EXPECT_EQ(core.counts.skipped, 10);  // the ten already done
    EXPECT_EQ(ReadFile(dir / "CVS/Root"), newRoot);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(ReadFile(dir / ("m" + std::to_string(100 + i) + "/CVS/Root")), newRoot) << i;
    EXPECT_EQ(core.log.substr(core.log.size() - Verdict("Modified", dir / "CVS/Root").size()),
              Verdict("Modified", dir / "CVS/Root"));
}

TEST_F(RootChangeTest, AFailedRootOrRepositoryLeavesTheOwnRootSoThatRunningItAgainFinishesTheJob) {
    struct Case {
        std::string name;
        std::string failing;  // below the case's working copy
        bool folder;          // the CVS folder cannot be opened, rather than the file replaced
    } cases[] = {
        {"a Root that cannot be replaced", "/a/CVS/Root", false},
        {"a Repository that cannot be replaced", "/a/CVS/Repository", false},
        {"a CVS folder that cannot be opened", "/a/CVS", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "wc" + std::to_string(n++);
        auto at = [&](const std::string& below) { return dir / (name + below); };
        for (const std::string sub : {"", "/a", "/b"}) {
            WriteFile(at(sub + "/CVS/Root"), oldRoot);
            WriteFile(at(sub + "/CVS/Repository"), "/cvs/" + name + sub + "\n");
        }
        (c.folder ? disk.failOpenDir : disk.failReplace).insert(at(c.failing));

        core.log.clear();
        core.Run(Operation::kChangeRoot, at(""));

        EXPECT_EQ(core.counts.errors, 1) << core.log;
        EXPECT_TRUE(core.ownRootKept);
        EXPECT_EQ(ReadFile(at("/CVS/Root")), oldRoot) << "the own Root was rewritten";
        EXPECT_EQ(ReadFile(at("/CVS/Repository")), "/cvs/" + name + "\n");
        EXPECT_EQ(ReadFile(at("/b/CVS/Root")), newRoot);
        EXPECT_EQ(core.log.find(at("/CVS/Root")), std::string::npos) << core.log;

        // Once the cause is gone, the same change from the folder's own root finishes the job.
        disk.failOpenDir.clear();
        disk.failReplace.clear();
        ASSERT_FALSE(core.TakeFolder(at("")));
        core.ReadCurrentRoot();
        ASSERT_EQ(core.job.currentRoot, oldRoot);
        core.log.clear();
        core.Run(Operation::kChangeRoot, at(""));
        EXPECT_EQ(core.counts.errors, 0) << core.log;
        EXPECT_FALSE(core.ownRootKept);
        for (const std::string sub : {"", "/a", "/b"}) {
            EXPECT_EQ(ReadFile(at(sub + "/CVS/Root")), newRoot) << sub;
            // A Repository that failed beside a Root that moved is not looked at again.
            if (at(sub + "/CVS/Repository") == at(c.failing)) continue;
            EXPECT_EQ(ReadFile(at(sub + "/CVS/Repository")), "/srv/cvs/" + name + sub + "\n")
                << sub;
        }
    }
}

TEST_F(RootChangeTest, ARootTornByAKilledRewriteInPlaceIsFinishedByTheNextChange) {
    // A rewrite in place killed before its truncation leaves the new root, a line feed and the
    // tail of the old line: cvs reads the new root there.
    const std::string torn = newRoot + "\n" + oldRoot.substr(newRoot.size() + 1);
    WriteFile(dir / "CVS/Root", oldRoot);
    WriteFile(dir / "a/CVS/Root", torn);
    WriteFile(dir / "b/CVS/Root", oldRoot);

    // The same change again: the rest of the tree follows; the torn one names the new root.
    core.Run(Operation::kChangeRoot, top);
    EXPECT_EQ(core.log, Folder(top) + Folder(dir / "a") + Verdict("Skipped", dir / "a/CVS/Root") +
                            Folder(dir / "b") + Verdict("Modified", dir / "b/CVS/Root") +
                            Verdict("Modified", dir / "CVS/Root"));

    // The next change, from the new root as the folder's own Root now holds it, takes it whole.
    core.job.currentRoot = ReadRootLineAt(disk, dir / "CVS/Root").line;
    core.job.newRoot = ":ext:me@newer.example.org:/srv/cvs";
    core.log.clear();
    core.Run(Operation::kChangeRoot, top);
    EXPECT_EQ(core.counts.done, 3);
    EXPECT_EQ(ReadFile(dir / "a/CVS/Root"), core.job.newRoot);
}

TEST_F(RootChangeTest, EventsGoOnWhileTheChangeIsMadeDurable) {
    WriteFile(dir / "CVS/Root", oldRoot);
    std::atomic<bool> syncing{false}, pumpedMeanwhile{false};
    disk.onAction = [&](const char* action, const std::string&) {
        if (std::string(action) != "sync") return;
        // Held until the window has had a turn, five seconds at the most.
        syncing = true;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!pumpedMeanwhile && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        syncing = false;
    };
    core.onPump = [&](Recorder&) {
        if (syncing) pumpedMeanwhile = true;
    };

    core.Run(Operation::kChangeRoot, top);

    EXPECT_EQ(disk.syncCalls, 1);
    EXPECT_TRUE(pumpedMeanwhile);
    EXPECT_EQ(core.log, Folder(top) + Verdict("Modified", dir / "CVS/Root"));
}

TEST_F(RootChangeTest, NothingWrittenNothingSynced) {
    WriteFile(dir / "CVS/Root", ":local:/other\n");
    core.Run(Operation::kChangeRoot, top);
    EXPECT_EQ(core.counts.skipped, 1);
    EXPECT_EQ(disk.syncCalls, 0);
}

#ifndef _WIN32  // a file system that tells names apart by letter case (Windows: win32_test.cpp)
TEST_F(RootChangeTest, FindsTheRootFileWhateverTheLetterCase) {
    const std::vector<std::string> spellings = {"CVS/Root", "cvs/root", "Cvs/rOOt", "cVs/ROOT"};
    for (size_t i = 0; i < spellings.size(); ++i) {
        WriteFile(dir / ("m" + std::to_string(i) + "/" + spellings[i]), oldRoot);
    }

    core.Run(Operation::kChangeRoot, top);

    EXPECT_EQ(core.counts.done, 4) << core.log;
    for (size_t i = 0; i < spellings.size(); ++i) {
        const std::string real = dir / ("m" + std::to_string(i) + "/" + spellings[i]);
        EXPECT_EQ(ReadFile(real), newRoot) << real;
        EXPECT_NE(core.log.find(Verdict("Modified", real)), std::string::npos) << core.log;
    }
    // A folder's own Root is found as it is spelled too.
    core.job.folder = dir / "m2";
    EXPECT_EQ(core.ReadCurrentRoot(), newRoot);
}
#endif

#ifndef _WIN32  // names differing by case alone
TEST_F(RootChangeTest, EveryRootFileOfACvsFolderIsHandledWhateverTheCaseOfItsName) {
    // A disk whose names differ by case alone may hold several; each has a line of its own.
    WriteFile(dir / "a/CVS/Root", oldRoot);
    WriteFile(dir / "a/CVS/root", oldRoot);
    WriteFile(dir / "b/CVS/ROOT", oldRoot);
    WriteFile(dir / "b/CVS/Root", ":local:/elsewhere\n");

    core.Run(Operation::kChangeRoot, top);

    EXPECT_EQ(core.log, Folder(top) + Folder(dir / "a") + Verdict("Modified", dir / "a/CVS/Root") +
                            Verdict("Modified", dir / "a/CVS/root") + Folder(dir / "b") +
                            Verdict("Modified", dir / "b/CVS/ROOT") +
                            Verdict("Skipped", dir / "b/CVS/Root"));
    EXPECT_EQ(ReadFile(dir / "a/CVS/root"), newRoot);
    EXPECT_EQ(ReadFile(dir / "b/CVS/Root"), ":local:/elsewhere\n");
}
#endif

TEST_F(RootChangeTest, ARootFileStartingTheWalkInsideACvsFolderIsFound) {
    WriteFile(dir / "CVS/Root", oldRoot);
    core.Run(Operation::kChangeRoot, dir / "CVS");
    EXPECT_EQ(core.log, Folder(dir / "CVS") + Verdict("Modified", dir / "CVS/Root"));
}

TEST_F(RootChangeTest, ComparesTheFirstLineWithoutItsLineEndAndReplacesTheWholeFile) {
    const std::string longLine(kMaxRootLine, 'r');
    struct Case {
        std::string content;
        std::string current;
        bool rewritten;
    } cases[] = {
        {"a:/r\r\n", "a:/r\n", true},  // CR LF as a Windows checkout writes it
        {"a:/r\n", "a:/r\n", true},
        {"a:/r\nsecond\nthird\n", "a:/r\n", true},  // only the first line counts
        {"a:/r", "a:/r", true},                     // as an earlier run leaves it
        {"a:/r", "a:/r\n", true},                   // no line end, LF and CR LF: one root
        {"a:/r\n", "a:/r", true},                   // as cvs writes it after an earlier run
        {"a:/r\r\n", "a:/r", true},
        {"a:/r\nold-tail\n", "a:/r", true},  // left by a rewrite in place that was killed
        {"a:/r\r", "a:/r", false},           // a CR alone is no line end
        {"A:/R\n", "a:/r\n", false},         // letter case counts
        {"a:/r \n", "a:/r\n", false},        // so do blanks
        {"", "", true},
        {"", "a:/r\n", false},
        {std::string("a:/r\0junk\n", 10), "a:/r", true},  // the line ends at a NUL byte
        {std::string("a:/r\0junk\n", 10), "a:/r\n", true},
        {std::string("a:/r\r\0\n", 7), "a:/r\r", true},
        {std::string("\0a:/r\n", 6), "", true},
        {"a:/r\r\r\n", "a:/r\r\n", true},  // read as bytes: one CR LF folded, no more
        {"a:/r\r\r\n", "a:/r", false},
        {"a:/r\x1a\n", "a:/r\x1a\n", true},         // Ctrl-Z is a byte like any other
        {longLine + "\n", longLine + "\n", false},  // longer than any root: never equal
        {longLine, longLine, true},                 // the longest line there can be
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = dir / ("c" + std::to_string(n++) + "/CVS/Root");
        WriteFile(path, c.content);
        core.job.currentRoot = c.current;
        core.log.clear();
        core.counts.done = core.counts.skipped = core.counts.errors = 0;
        const std::string wc = core.ChangeRootOf(path);
        EXPECT_EQ(core.log, Folder(wc) + Verdict(c.rewritten ? "Modified" : "Skipped", path)) << n;
        EXPECT_EQ(ReadFile(path), c.rewritten ? newRoot : c.content) << n;
    }
}

// ---------------------------------------------------------------------------------------------
// Repository files, when the repository's path moves

TEST_F(RootChangeTest, AnAbsoluteRepositoryMovesWithTheRepositoryPathBeforeItsRoot) {
    // oldRoot names the path /cvs, newRoot /srv/cvs.
    struct Case {
        std::string repository;
        std::string after;  // empty: an error, the file left as it was
    } cases[] = {
        {"/cvs/mod/sub\n", "/srv/cvs/mod/sub\n"},
        {"/cvs\n", "/srv/cvs\n"},              // the repository's top itself
        {"/cvs/mod\r\n", "/srv/cvs/mod\r\n"},  // the line end stays as it was
        {"/cvs/mod", "/srv/cvs/mod"},
        {"/cvs/mod\nsecond\n", "/srv/cvs/mod\n"},  // one line is all a Repository holds
        {"mod/sub\n", "mod/sub\n"},                // relative: moves with the Root
        {".\n", ".\n"},
        {"/srv/cvs/mod\n", "/srv/cvs/mod\n"},  // moved already: by a run that stopped
        {"/elsewhere/mod\n", ""},              // under neither path: nothing is guessed
        {"/cvsroot/mod\n", ""},                // "/cvs" is a folder, not a prefix
    };
    std::string expected = Folder(top);
    int done = 0, errors = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string wc = "c" + std::to_string(10 + i);
        WriteFile(dir / (wc + "/CVS/Root"), oldRoot);
        WriteFile(dir / (wc + "/CVS/Repository"), c.repository);
        expected += Folder(dir / wc);
        if (c.after.empty()) {
            expected += Verdict("Error", dir / (wc + "/CVS/Repository"));
            ++errors;
        } else if (c.after != c.repository) {
            expected += Verdict("Modified", dir / (wc + "/CVS/Repository"));
            ++done;
        }
        expected += Verdict("Modified", dir / (wc + "/CVS/Root"));
        ++done;
    }
    // The folder's own Repository goes with its Root, last; after the errors above, not at all.
    WriteFile(dir / "CVS/Root", oldRoot);
    WriteFile(dir / "CVS/Repository", "/cvs/mod\n");

    core.Run(Operation::kChangeRoot, top);

    EXPECT_EQ(core.log, expected);
    EXPECT_EQ(core.counts.done, done);
    EXPECT_EQ(core.counts.errors, errors);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string wc = "c" + std::to_string(10 + i);
        const Case& c = cases[i];
        EXPECT_EQ(ReadFile(dir / (wc + "/CVS/Repository")),
                  c.after.empty() ? c.repository : c.after)
            << c.repository;
        EXPECT_EQ(ReadFile(dir / (wc + "/CVS/Root")), newRoot);
    }
    EXPECT_EQ(ReadFile(dir / "CVS/Repository"), "/cvs/mod\n");
    EXPECT_EQ(core.reasons, (std::vector<std::string>{
                                dir / "c18/CVS/Repository: Names a path in neither the old nor "
                                      "the new repository",
                                dir / "c19/CVS/Repository: Names a path in neither the old nor "
                                      "the new repository"}));

    // Without them, the same change again moves the own Repository, then its Root, last.
    RemoveTree(dir / "c18");
    RemoveTree(dir / "c19");
    core.log.clear();
    core.Run(Operation::kChangeRoot, top);
    const std::string last =
        Verdict("Modified", dir / "CVS/Repository") + Verdict("Modified", dir / "CVS/Root");
    EXPECT_TRUE(core.log.ends_with(last)) << core.log;
    EXPECT_EQ(core.counts.done, 2);
    EXPECT_EQ(ReadFile(dir / "CVS/Repository"), "/srv/cvs/mod\n");
    EXPECT_EQ(ReadFile(dir / "CVS/Root"), newRoot);
}

TEST_F(RootChangeTest, ARepositoryIsLeftAloneUnlessItsRootIsRewrittenAndThePathMoves) {
    WriteFile(dir / "other/CVS/Root", ":local:/elsewhere\n");  // skipped: not this checkout
    WriteFile(dir / "other/CVS/Repository", "/cvs/mod\n");
    WriteFile(dir / "CVS/Root", oldRoot);
    WriteFile(dir / "CVS/Repository", "/cvs/mod\n");
    core.job.newRoot = ":pserver:me@new.example.org:2401/cvs";  // the same path elsewhere

    core.Run(Operation::kChangeRoot, top);

    EXPECT_EQ(core.log, Folder(top) + Folder(dir / "other") +
                            Verdict("Skipped", dir / "other/CVS/Root") +
                            Verdict("Modified", dir / "CVS/Root"));
    EXPECT_EQ(ReadFile(dir / "CVS/Repository"), "/cvs/mod\n");
    EXPECT_EQ(ReadFile(dir / "other/CVS/Repository"), "/cvs/mod\n");

    // A root that is no CVSROOT says no path: its Repository files stay as they are.
    WriteFile(dir / "CVS/Root", "not a root\n");
    core.job.currentRoot = "not a root\n";
    core.job.newRoot = newRoot;
    core.log.clear();
    core.Run(Operation::kChangeRoot, top);
    EXPECT_EQ(ReadFile(dir / "CVS/Repository"), "/cvs/mod\n");
    EXPECT_EQ(core.counts.done, 1);
}

TEST_F(RootChangeTest, ARepositoryThatCannotBeRewrittenIsAnErrorAndTheRootStillMoves) {
    WriteFile(dir / "a/CVS/Root", oldRoot);
    WriteFile(dir / "a/CVS/Repository", "/cvs/a\n");
    disk.failReplace.insert(dir / "a/CVS/Repository");

    core.Run(Operation::kChangeRoot, top);

    EXPECT_EQ(core.log, Folder(top) + Folder(dir / "a") +
                            Verdict("Error", dir / "a/CVS/Repository") +
                            Verdict("Modified", dir / "a/CVS/Root"));
    EXPECT_EQ(ReadFile(dir / "a/CVS/Repository"), "/cvs/a\n");
    EXPECT_EQ(core.counts.errors, 1);
}

#ifndef _WIN32  // a folder held open cannot be removed on Windows
TEST_F(RootChangeTest, ACheckoutRemovedBeforeItsRootIsRewrittenIsPassedOverInSilence) {
    // Someone removes the checkout b/ between the reading of its Root and its rewrite: there is
    // nothing left to change, and nothing failed.
    for (const char* checkout : {"a", "b", "c"})
        WriteFile(dir / (std::string(checkout) + "/CVS/Root"), oldRoot);
    disk.onAction = [&](const char* action, const std::string& path) {
        if (std::string(action) == "replace" && path == dir / "b/CVS/Root") RemoveTree(dir / "b");
    };

    core.Run(Operation::kChangeRoot, top);

    EXPECT_EQ(core.counts.errors, 0) << core.log;
    EXPECT_EQ(core.log, Folder(top) + Folder(dir / "a") + Verdict("Modified", dir / "a/CVS/Root") +
                            Folder(dir / "b") + Folder(dir / "c") +
                            Verdict("Modified", dir / "c/CVS/Root"));
    EXPECT_EQ(ReadFile(dir / "c/CVS/Root"), newRoot);
    EXPECT_FALSE(Exists(dir / "b"));
}
#endif

TEST_F(RootChangeTest, AMissingRootFileGivesNoLine) {
    // The folder's own CVS folder holds none; the Root of gone/ goes away between the listing of
    // its CVS folder and its opening.
    MakeDirs(dir / "CVS");
    WriteFile(dir / "gone/CVS/Root", oldRoot);
    disk.onAction = [&](const char* action, const std::string& path) {
        if (std::string(action) == "open file" && path == dir / "gone/CVS/Root")
            std::remove(path.c_str());
    };

    core.Run(Operation::kChangeRoot, top);

    EXPECT_EQ(core.log, Folder(top) + Folder(dir / "gone"));
    EXPECT_EQ(core.counts.done + core.counts.skipped + core.counts.errors, 0);
    EXPECT_FALSE(Exists(dir / "CVS/Root"));
    EXPECT_FALSE(Exists(dir / "gone/CVS/Root"));
}

#ifndef _WIN32  // permission bits (read-only on Windows: win32_test.cpp)
TEST_F(RootChangeTest, AReadOnlyRootFileIsRewrittenAndLeftWritable) {
    const std::string path = dir / "CVS/Root";
    WriteFile(path, oldRoot);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);

    const std::string wc = core.ChangeRootOf(path);

    EXPECT_EQ(core.log, Folder(wc) + Verdict("Modified", path));
    EXPECT_EQ(ReadFile(path), newRoot);
    EXPECT_EQ(ModeOf(path) & 0777, 0644u);
}
#endif

TEST_F(RootChangeTest, AProtectionThatCannotBeLiftedIsAnError) {
    const std::string path = dir / "CVS/Root";
    WriteFile(path, oldRoot);
    disk.forceReadOnly.insert(path);
    disk.failMakeWritable.insert(path);

    const std::string wc = core.ChangeRootOf(path);

    EXPECT_EQ(core.log, Folder(wc) + Verdict("Error", path));
    EXPECT_EQ(core.counts.errors, 1);
    EXPECT_EQ(ReadFile(path), oldRoot);
}

#ifndef _WIN32  // permission bits, limits of a process, owners, ACLs, hard links, FIFOs, links
TEST_F(RootChangeTest, AFailedRewriteOfAReadOnlyRootGivesItsProtectionBack) {
    const std::string path = dir / "CVS/Root";
    WriteFile(path, oldRoot);
    ASSERT_EQ(chmod(path.c_str(), 0440), 0);
    disk.failReplace.insert(path);

    const std::string wc = core.ChangeRootOf(path);

    EXPECT_EQ(core.log, Folder(wc) + Verdict("Error", path));
    EXPECT_EQ(ModeOf(path) & 07777, 0440u);
    EXPECT_EQ(ReadFile(path), oldRoot);
}

TEST_F(RootChangeTest, AWriteThatFailsHalfwayLeavesTheOldContentAndItsMode) {
    const std::string path = dir / "CVS/Root";
    WriteFile(path, oldRoot);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    core.job.newRoot = std::string(4000, 'n');

    // The file-size limit makes the real write stop after a few bytes.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string wc = core.ChangeRootOf(path);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(core.log, Folder(wc) + Verdict("Error", path));
    EXPECT_EQ(core.counts.errors, 1);
    EXPECT_EQ(ReadFile(path), oldRoot);
    EXPECT_EQ(ModeOf(path) & 07777, 0444u);
    EXPECT_EQ(ListTree(dir / "CVS"), std::vector<std::string>{"Root"});  // no leftovers
}

TEST_F(RootChangeTest, ARewriteKeepsTheFileModeAndLeavesNoTemporaryFile) {
    const std::string path = dir / "CVS/Root";
    WriteFile(path, oldRoot);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    core.ChangeRootOf(path);
    EXPECT_EQ(ModeOf(path) & 07777, 0640u);
    EXPECT_EQ(ListTree(dir / "CVS"), std::vector<std::string>{"Root"});
}

TEST_F(RootChangeTest, ARewriteKeepsOwnerGroupAclAndExtendedAttributes) {
    if (!CanSwitchUser()) GTEST_SKIP() << "needs root to give files to another user";
    const std::string path = dir / "CVS/Root";
    WriteFile(path, oldRoot);
    ASSERT_EQ(chown(path.c_str(), kNobody, kNoGroup), 0);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(setxattr(path.c_str(), "user.zendra.note", "kept", 4, 0), 0);
    // An ACL whose mask keeps the group entry from writing.
    const bool haveAcl = Sh("setfacl -m u:daemon:rw,g::rw,m::r '" + path + "' 2>&1").empty();
    const std::string aclBefore = haveAcl ? Sh("getfacl -cp '" + path + "'") : "";
    const struct stat before = StatOf(path);

    const std::string wc = core.ChangeRootOf(path);

    EXPECT_EQ(core.log, Folder(wc) + Verdict("Modified", path));
    EXPECT_EQ(ReadFile(path), newRoot);
    const struct stat after = StatOf(path);
    EXPECT_EQ(after.st_uid, kNobody);
    EXPECT_EQ(after.st_gid, kNoGroup);
    EXPECT_EQ(after.st_mode, before.st_mode);
    char value[16] = {};
    EXPECT_EQ(getxattr(path.c_str(), "user.zendra.note", value, sizeof value), 4);
    EXPECT_STREQ(value, "kept");
    if (haveAcl) {
        EXPECT_EQ(Sh("getfacl -cp '" + path + "'"), aclBefore);
    }
}

TEST_F(RootChangeTest, ARewriteDoesNotTakeTheFolderDefaultAcl) {
    const std::string path = dir / "CVS/Root";
    WriteFile(path, oldRoot);
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    if (!Sh("setfacl -d -m u:daemon:rwx '" + dir / "CVS" + "' 2>&1").empty())
        GTEST_SKIP() << "setfacl is not available here";
    const std::string aclBefore = Sh("getfacl -cp '" + path + "'");

    core.ChangeRootOf(path);

    EXPECT_EQ(ReadFile(path), newRoot);
    EXPECT_EQ(Sh("getfacl -cp '" + path + "'"), aclBefore);
    EXPECT_EQ(ModeOf(path) & 07777, 0644u);
}

TEST_F(RootChangeTest, ARootWithSeveralHardLinksIsWrittenInPlace) {
    const std::string path = dir / "CVS/Root", other = dir / "shared-root";
    WriteFile(path, oldRoot + "second line\n");
    ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
    const ino_t inode = StatOf(path).st_ino;

    const std::string wc = core.ChangeRootOf(path);

    EXPECT_EQ(core.log, Folder(wc) + Verdict("Modified", path));
    EXPECT_EQ(ReadFile(path), newRoot);
    EXPECT_EQ(ReadFile(other), newRoot);
    EXPECT_EQ(StatOf(path).st_ino, inode);
}

TEST_F(RootChangeTest, AsAnUnprivilegedUserRootsOfOthersAreWrittenInPlaceOrRefused) {
    if (!CanSwitchUser()) GTEST_SKIP() << "needs root to run as another user";
    struct Case {
        const char* folder;
        uid_t owner;
        mode_t mode;
        mode_t cvsMode;  // of the CVS folder, owned by root
        const char* verdict;
    } cases[] = {
        {"a-roots-writable", 0, 0666, 0777, "Modified"},  // in place: root stays the owner
        {"b-mine-in-roots-folder", kNobody, 0644, 0755, "Modified"},  // no temporary there
        {"c-roots-protected", 0, 0644, 0777, "Error"},
        {"d-mine-unreadable", kNobody, 0000, 0777, "Error"},  // never compared, even with ""
        {"e-closed-folder", kNobody, 0644, 0000, "Error"},
    };
    ASSERT_EQ(chmod(top.c_str(), 0755), 0);
    for (const Case& c : cases) {
        const std::string cvs = dir / (std::string(c.folder) + "/CVS");
        WriteFile(cvs + "/Root", "");
        ASSERT_EQ(chown((cvs + "/Root").c_str(), c.owner, kNoGroup), 0);
        ASSERT_EQ(chmod((cvs + "/Root").c_str(), c.mode), 0);
        ASSERT_EQ(chmod(cvs.c_str(), c.cvsMode), 0);
    }

    const std::string log = RunAsNobody([&] {
        TestDisk nobodyDisk;
        Recorder nobody(&nobodyDisk);
        nobody.job.currentRoot = "";  // what an unreadable file would wrongly give
        nobody.job.newRoot = newRoot;
        nobody.Run(Operation::kChangeRoot, top);
        return nobody.log;
    });

    std::string expected = Folder(top);
    for (const Case& c : cases) {
        // The CVS folder that cannot be listed too: its Root named as CVS writes it.
        const std::string root = top + "/" + c.folder + "/CVS/Root";
        expected += Folder(top + "/" + c.folder) + Verdict(c.verdict, root);
    }
    EXPECT_EQ(log, expected);
    for (const Case& c : cases) {
        const std::string cvs = dir / (std::string(c.folder) + "/CVS");
        chmod(cvs.c_str(), 0755);
        const struct stat st = StatOf(cvs + "/Root");
        EXPECT_EQ(st.st_uid, c.owner) << c.folder;
        EXPECT_EQ(st.st_mode & 07777, c.mode) << c.folder;
        EXPECT_EQ(ReadFile(cvs + "/Root"), std::string(c.verdict) == "Modified" ? newRoot : "")
            << c.folder;
        EXPECT_EQ(ListTree(cvs), std::vector<std::string>{"Root"}) << c.folder;
    }
}

TEST_F(RootChangeTest, RootEntriesThatAreNotRegularFilesAreNeverOpenedNorWritten) {
    TempDir outside;
    WriteFile(outside / "target", oldRoot);
    MakeDirs(dir / "dir/CVS/Root");
    MakeDirs(dir / "fifo/CVS");
    ASSERT_EQ(mkfifo((dir / "fifo/CVS/Root").c_str(), 0644), 0);  // reading it would block
    MakeDirs(dir / "link/CVS");
    ASSERT_EQ(symlink((outside / "target").c_str(), (dir / "link/CVS/Root").c_str()), 0);

    core.job.currentRoot = "";  // would match what cannot be read: writing must still refuse
    core.Run(Operation::kChangeRoot, top);

    EXPECT_EQ(core.log, Folder(top) + Folder(top + "/dir") +
                            Verdict("Error", dir / "dir/CVS/Root") + Folder(top + "/fifo") +
                            Verdict("Error", dir / "fifo/CVS/Root") + Folder(top + "/link") +
                            Verdict("Error", dir / "link/CVS/Root"));
    EXPECT_EQ(core.counts.errors, 3);
    EXPECT_EQ(ReadFile(outside / "target"), oldRoot);
    EXPECT_EQ(ReadRootLineAt(disk, dir / "link/CVS/Root").line, "");
    EXPECT_EQ(core.reasons, (std::vector<std::string>{dir / "dir/CVS/Root: Not a regular file",
                                                      dir / "fifo/CVS/Root: Not a regular file",
                                                      dir / "link/CVS/Root: Is a symbolic link"}));
}

// Tells whether anything opened the entries it watches since it began: the system reports every
// open as it is made, whatever the entry is.
class OpenWatch {
public:
    explicit OpenWatch(const std::vector<std::string>& paths)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        for (const std::string& path : paths)
            EXPECT_GE(inotify_add_watch(m_fd, path.c_str(), IN_OPEN | IN_DONT_FOLLOW), 0) << path;
    }
    ~OpenWatch() { close(m_fd); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool Opened() {
        alignas(inotify_event) char events[4096];
        return read(m_fd, events, sizeof events) > 0;
    }

private:
    int m_fd;
};

// A child waiting in open() to write to a FIFO, as a writer waits for its first reader: any
// opening of the FIFO for reading, blocking or not, lets it go on.
class WaitingWriter {
public:
    explicit WaitingWriter(const std::string& fifo) {
        EXPECT_EQ(pipe2(m_told, O_CLOEXEC), 0);
        m_pid = fork();
        if (m_pid == 0) {
            if (open(fifo.c_str(), O_WRONLY) >= 0) (void)!write(m_told[1], "x", 1);
            _exit(0);
        }
        close(m_told[1]);
        fcntl(m_told[0], F_SETFL, O_NONBLOCK);
        // Until it waits inside open, bounded.
        for (int i = 0; i < 10000 && !InOpen(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~WaitingWriter() {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        close(m_told[0]);
    }
    WaitingWriter(const WaitingWriter&) = delete;
    WaitingWriter& operator=(const WaitingWriter&) = delete;

    bool InOpen() const {
        const std::string call = ReadFile("/proc/" + std::to_string(m_pid) + "/syscall");
        return call.rfind(std::to_string(SYS_openat) + " ", 0) == 0;
    }
    // False once its open has returned.
    bool StillWaiting() {
        char c;
        return read(m_told[0], &c, 1) < 0 && errno == EAGAIN;
    }

private:
    pid_t m_pid = -1;
    int m_told[2] = {-1, -1};
};

TEST_F(RootChangeTest, AFifoOrADeviceNamedRootIsNeverOpened) {
    struct Case {
        const char* folder;
        mode_t type;
    } cases[] = {
        {"device", S_IFCHR},  // with the null device's numbers, harmless should it be opened
        {"fifo", S_IFIFO},
    };
    std::vector<std::string> made;
    for (const Case& c : cases) {
        const std::string root = dir / (std::string(c.folder) + "/CVS/Root");
        MakeDirs(dir / (std::string(c.folder) + "/CVS"));
        if (mknod(root.c_str(), c.type | 0666, c.type == S_IFCHR ? makedev(1, 3) : 0) == 0) {
            made.push_back(c.folder);
        } else {
            // A device node needs the right to make one (CAP_MKNOD), which CI's root has.
            std::cout << "not tested: a Root that is " << c.folder << ": " << std::strerror(errno)
                      << "\n";
        }
    }
    ASSERT_FALSE(made.empty());
    WaitingWriter writer(dir / "fifo/CVS/Root");
    ASSERT_TRUE(writer.InOpen());
    std::vector<std::string> roots;
    for (const std::string& folder : made)
        roots.push_back(dir / (folder + "/CVS/Root"));
    OpenWatch watch(roots);

    // The walk, its dry run, and the folder's own Root taken as the current root.
    core.job.currentRoot = "";  // would match what cannot be read: writing must still refuse
    core.Run(Operation::kChangeRoot, top);
    DryRunDisk dry(disk);
    Recorder dryRun(&dry);
    dryRun.Run(Operation::kChangeRoot, top);
    for (const std::string& folder : made) {
        const std::optional<texts::Worded> refusal = core.TakeFolder(dir / folder);
        ASSERT_TRUE(refusal) << folder;
        EXPECT_EQ(refusal->text, "Cannot read CVSROOT from:\n" + dir / (folder + "/CVS/Root") +
                                     "\nNot a regular file");
        EXPECT_EQ(core.ReadCurrentRoot(), "") << folder;
    }

    EXPECT_FALSE(watch.Opened());
    EXPECT_TRUE(writer.StillWaiting());
    std::vector<std::string> reasons;
    for (const std::string& root : roots)
        reasons.push_back(root + ": Not a regular file");
    EXPECT_EQ(core.reasons, reasons);
    EXPECT_EQ(dryRun.reasons, reasons);
    EXPECT_EQ(core.counts.errors, static_cast<int>(made.size()));
}

TEST_F(RootChangeTest, TheChosenFoldersOwnCvsFolderAndRootAreNeverReadThroughALink) {
    TempDir outside;
    WriteFile(outside / "CVS/Root", "a line kept secret\n");
    MakeDirs(dir / "cvslink");
    ASSERT_EQ(symlink((outside / "CVS").c_str(), (dir / "cvslink/CVS").c_str()), 0);
    MakeDirs(dir / "rootlink/CVS");
    ASSERT_EQ(symlink((outside / "CVS/Root").c_str(), (dir / "rootlink/CVS/Root").c_str()), 0);
    struct Case {
        const char* folder;
        std::string shown;  // its Root's path: not looked for through the link
    } cases[] = {
        {"cvslink", dir / "cvslink/CVS/Root"},
        {"rootlink", dir / "rootlink/CVS/Root"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        core.job.operation = Operation::kChangeRoot;
        const std::optional<texts::Worded> refusal = core.TakeFolder(dir / c.folder);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->text, "Cannot read CVSROOT from:\n" + c.shown + "\nIs a symbolic link");
        EXPECT_EQ(core.ReadCurrentRoot(), "");
        EXPECT_EQ(core.job.currentRoot, "");
    }

    // The folder itself may be reached through a link: its own Root is then read inside it.
    WriteFile(outside / "wc/CVS/Root", oldRoot);
    ASSERT_EQ(symlink((outside / "wc").c_str(), (dir / "wclink").c_str()), 0);
    EXPECT_FALSE(core.TakeFolder(dir / "wclink"));
    EXPECT_EQ(core.ReadCurrentRoot() + "\n", oldRoot);
}
#endif

TEST_F(RootChangeTest, ARootThatCannotBeOpenedIsAnErrorAndNeverCompared) {
    WriteFile(dir / "a/CVS/Root", "");
    disk.failOpenFile.insert(dir / "a/CVS/Root");
    core.job.currentRoot = "";
    core.Run(Operation::kChangeRoot, top);
    EXPECT_EQ(core.log, Folder(top) + Folder(dir / "a") + Verdict("Error", dir / "a/CVS/Root"));
    EXPECT_EQ(core.counts.errors, 1);
    EXPECT_EQ(ReadFile(dir / "a/CVS/Root"), "");
}

#ifndef _WIN32  // sparse files and limits of a process
TEST_F(RootChangeTest, AHugeRootFileIsReadUpToItsFirstLineOnly) {
    const std::string path = dir / "CVS/Root";
    WriteFile(path, oldRoot);
    // 16 GiB more, sparse: reading it all would take minutes and the memory of the machine.
    ASSERT_EQ(truncate(path.c_str(), 16LL << 30), 0);
    EXPECT_EQ(ReadRootLineAt(disk, path).line, oldRoot);
    const std::string wc = core.ChangeRootOf(path);
    EXPECT_EQ(core.log, Folder(wc) + Verdict("Modified", path));
    EXPECT_EQ(ReadFile(path), newRoot);
}

TEST_F(RootChangeTest, AHugeRootWithoutALineEndIsSkippedInBoundedMemory) {
#ifdef ZENDRA_SANITIZED
    GTEST_SKIP() << "a limit of address space: AddressSanitizer reserves terabytes of it";
#endif
    const std::string path = dir / "CVS/Root";
    // Text with no line end past the bound, then 6 GiB more of the file.
    WriteFile(path, std::string(kMaxRootLine + 100, 'r'));
    ASSERT_EQ(truncate(path.c_str(), 6LL << 30), 0);

    // In a child held to 1 GiB of address space: reading the line whole would end it.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 1024L << 20;
        setrlimit(RLIMIT_AS, &limit);
        core.job.currentRoot = std::string(kMaxRootLine + 100, 'r');
        const std::string wc = core.ChangeRootOf(path);
        _exit(core.log == Folder(wc) + Verdict("Skipped", path) ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(StatOf(path).st_size, 6LL << 30);
}
#endif

TEST_F(RootChangeTest, ReadRootLineTellsWhyALineCannotBeHad) {
    WriteFile(dir / "ok/CVS/Root", oldRoot);
    WriteFile(dir / "long/CVS/Root", std::string(kMaxRootLine + 1, 'x'));
    MakeDirs(dir / "folder/CVS/Root");

    const RootLine ok = ReadRootLineAt(disk, dir / "ok/CVS/Root");
    EXPECT_TRUE(ok.found && !ok.error && !ok.tooLong);
    EXPECT_EQ(ok.line, oldRoot);
    EXPECT_TRUE(ReadRootLineAt(disk, dir / "long/CVS/Root").tooLong);
    const RootLine folder = ReadRootLineAt(disk, dir / "folder/CVS/Root");
    EXPECT_TRUE(folder.found);
    EXPECT_EQ(folder.error, MakeError(DiskError::kNotRegularFile));
    EXPECT_FALSE(ReadRootLineAt(disk, dir / "none/CVS/Root").found);
}

// ---------------------------------------------------------------------------------------------
// A real working copy made by the cvs client

#ifndef _WIN32  // the client is run through a POSIX shell

class CvsWorkingCopy : public ::testing::Test {
protected:
    static bool HaveCvs() { return std::system("command -v cvs >/dev/null 2>&1") == 0; }
    static int Run(const std::string& command) { return std::system(command.c_str()); }
    TempDir dir;
};

TEST_F(CvsWorkingCopy, ChangingTheRootKeepsTheCheckoutUsableAgainstTheNewRepository) {
    if (!HaveCvs()) GTEST_SKIP() << "the cvs client is not installed";
    const std::string repo = dir / "repo", moved = dir / "moved", src = dir / "src";
    WriteFile(src + "/a.c", "int a;\n");
    WriteFile(src + "/lib/b.c", "int b;\n");
    ASSERT_EQ(Run("cd '" + dir.path() + "' && cvs -Q -d '" + repo + "' init && cd '" + src +
                  "' && cvs -Q -d '" + repo + "' import -m start mod vendor start && cd '" +
                  dir.path() + "' && cvs -Q -d '" + repo + "' checkout mod"),
              0);
    const std::string wc = dir / "mod";
    WriteFile(wc + "/.#.a.c.1.1", "merge leftover");
    ASSERT_EQ(Run("mv '" + repo + "' '" + moved + "'"), 0);

    Recorder core;
    core.job.folder = wc;
    core.ReadCurrentRoot();
    ASSERT_EQ(core.job.currentRoot, repo + "\n");
    core.job.newRoot = moved;
    core.Run(Operation::kChangeRoot, wc);
    EXPECT_EQ(core.counts.done, 2) << core.log;  // mod/CVS/Root and mod/lib/CVS/Root
    EXPECT_EQ(core.counts.errors, 0);

    core.Run(Operation::kCleanTemporaries, wc);
    EXPECT_EQ(core.counts.done, 1) << core.log;
    EXPECT_FALSE(Exists(wc + "/.#.a.c.1.1"));

    // cvs itself reads the rewritten Root files (which have no line end) and reaches the
    // repository at its new place.
    WriteFile(wc + "/a.c", "int a = 1;\n");
    EXPECT_EQ(Run("cd '" + wc + "' && cvs -Q commit -m change >/dev/null 2>&1"), 0);
    EXPECT_EQ(Run("cd '" + dir.path() + "' && cvs -Q -d '" + moved +
                  "' checkout -d again mod >/dev/null 2>&1"),
              0);
    EXPECT_EQ(ReadFile(dir / "again/a.c"), "int a = 1;\n");
}
#endif

}  // namespace
}  // namespace zendra::test
