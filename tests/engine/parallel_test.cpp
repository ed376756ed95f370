// Runs with many requests in flight over a file system in memory whose every call waits a random
// time: whatever order the calls come back in, the log, the counters and the tree left behind
// are those of the walk that does one thing at a time. Stops at random points and failures at
// random entries included.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "recorder.h"

namespace zendra::test {
namespace {

const std::string kOld = ":pserver:anon@old.example.org:/cvs\n";
const std::string kNew = ":ext:me@new.example.org:/srv/cvs";

// A path written with "/", in the platform's separators.
std::string P(std::string path) {
    std::replace(path.begin(), path.end(), '/', kPathSeparator);
    return path;
}

// Waits out wait on the clock, as a disk's round trip: a sleep this short is no sleep on some
// systems.
void WaitOut(std::chrono::microseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
}

// A working copy of some hundred entries drawn from seed: folders three levels deep, each with
// its CVS folder (its Root naming the old root or another), temporary files (some read-only),
// other files, links, and a few folders that cannot be opened or listed, files that cannot be
// removed or replaced.
struct Tree {
    std::vector<std::string> folders, temporaries, roots;
};

Tree MakeTree(VirtualDisk& disk, unsigned seed, bool failures) {
    std::mt19937 random(seed);
    auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    Tree tree;
    disk.AddFile("top/CVS/Root", kOld);
    tree.roots.push_back(P("top/CVS/Root"));
    std::vector<std::pair<std::string, int>> pending = {{"top", 0}};
    while (!pending.empty()) {
        const auto [folder, depth] = pending.back();
        pending.pop_back();
        tree.folders.push_back(P(folder));
        const int entries = 2 + static_cast<int>(random() % 5);
        for (int i = 0; i < entries; ++i) {
            const std::string name = folder + "/" + static_cast<char>('a' + i);
            const int kind = static_cast<int>(random() % 6);
            if (kind == 0 && depth < 3) {
                pending.emplace_back(name, depth + 1);
                disk.AddFolder(name);
                if (chance(70)) {
                    disk.AddFile(name + "/CVS/Root", chance(80) ? kOld : "other:/root\n");
                    tree.roots.push_back(P(name + "/CVS/Root"));
                }
            } else if (kind == 1 || kind == 2) {
                disk.AddFile(name + ".#.t", "x", chance(10));
                tree.temporaries.push_back(P(name + ".#.t"));
            } else if (kind == 3) {
                disk.AddLink(name + ".#.link");
            } else {
                disk.AddFile(name + ".c", "text");
            }
        }
    }
    if (!failures) return tree;
    const auto error = std::make_error_code(std::errc::io_error);
    for (const std::string& folder : tree.folders) {
        if (folder == "top") continue;
        if (chance(8)) disk.failOpen[folder] = error;
        if (chance(8)) disk.failList[folder] = error;
    }
    for (const std::string& temporary : tree.temporaries) {
        if (chance(10)) disk.failRemove[temporary] = error;
    }
    for (const std::string& root : tree.roots) {
        if (root != P("top/CVS/Root") && chance(10)) disk.failReplace[root] = error;
        if (chance(5)) disk.failOpen[root] = error;
    }
    return tree;
}

// The bytes of every file of the tree, one a line, to compare what two runs left.
std::string State(VirtualDisk& disk, const Tree& tree) {
    std::ostringstream state;
    for (const auto& list : {tree.temporaries, tree.roots}) {
        for (const std::string& path : list) {
            std::string bytes = disk.Content(path).value_or("(gone)");
            std::replace(bytes.begin(), bytes.end(), '\n', '|');
            state << path << " " << bytes << "\n";
        }
    }
    return state.str();
}

struct Result {
    std::string log, state;
    Counts counts;
    bool stopped = false;
    int calls = 0;       // of the disk
    size_t threads = 0;  // that called the disk
};

// Runs operation over a tree drawn from seed with jobs requests in flight, every call of the
// disk waiting up to maxDelay (random, drawn from seed too).
Result RunOver(Operation operation, unsigned seed, bool failures, int jobs,
               std::chrono::microseconds maxDelay, int stopAfterCalls = -1) {
    VirtualDisk disk;
    const Tree tree = MakeTree(disk, seed, failures);
    std::mt19937 random(seed * 7919u + static_cast<unsigned>(jobs));
    std::atomic<int> calls = 0;
    std::atomic<bool> stop = false;
    std::set<std::thread::id> threads;
    disk.onCall = [&](const char*, const std::string&) {
        threads.insert(std::this_thread::get_id());  // under the disk's lock
        if (++calls > stopAfterCalls && stopAfterCalls >= 0) stop = true;
        if (maxDelay.count() == 0) return;
        // Under the disk's lock: one thread draws at a time.
        WaitOut(std::chrono::microseconds(random() % (maxDelay.count() + 1)));
    };
    Recorder core(&disk);
    core.job.currentRoot = kOld;
    core.job.newRoot = kNew;
    core.job.jobs = jobs;
    core.onPump = [&](Recorder& r) {
        if (stop) r.stop = true;
    };
    core.Run(operation, "top");
    disk.onCall = nullptr;
    return {core.log, State(disk, tree), core.counts, core.stopped, calls.load(), threads.size()};
}

bool IsSubsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
    size_t at = 0;
    for (const std::string& line : whole) {
        if (at < part.size() && part[at] == line) ++at;
    }
    return at == part.size();
}

class ParallelRun : public ::testing::TestWithParam<Operation> {};

TEST_P(ParallelRun, TellsWhatTheWalkOneEntryAtATimeTellsWhateverTheOrderCallsComeBackIn) {
    size_t most = 0;  // threads that served one run
    for (unsigned seed = 1; seed <= 12; ++seed) {
        for (const bool failures : {false, true}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + (failures ? " with failures" : ""));
            const Result one = RunOver(GetParam(), seed, failures, 1, {});
            ASSERT_FALSE(one.log.empty());
            for (const int jobs : {2, 16}) {
                const Result many =
                    RunOver(GetParam(), seed, failures, jobs, std::chrono::microseconds(300));
                EXPECT_EQ(many.log, one.log) << jobs << " in flight";
                EXPECT_EQ(many.state, one.state) << jobs << " in flight";
                EXPECT_EQ(many.counts.done, one.counts.done);
                EXPECT_EQ(many.counts.skipped, one.counts.skipped);
                EXPECT_EQ(many.counts.errors, one.counts.errors);
                EXPECT_FALSE(many.stopped);
                most = std::max(most, many.threads);
            }
        }
    }
    // The disk is slow enough for threads to be added: the cases above show them at work.
    EXPECT_GT(most, 2u);
}

TEST_P(ParallelRun, AStopAtAnyPointTellsOnlyWhatWasDoneInTheWalksOrderAndLeavesTheOwnRoot) {
    int stops = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Result whole = RunOver(GetParam(), seed, true, 1, {});
        const std::vector<std::string> wholeLines = SplitLines(whole.log);
        std::mt19937 random(seed);
        const int stopAfter = static_cast<int>(random() % static_cast<unsigned>(whole.calls));
        const Result cut =
            RunOver(GetParam(), seed, true, 16, std::chrono::microseconds(200), stopAfter);
        // In the order of the whole walk, nothing told twice, nothing that the whole walk does
        // not tell.
        EXPECT_TRUE(IsSubsequence(SplitLines(cut.log), wholeLines)) << cut.log;
        // Every change made is told, and none is told that was not made.
        VirtualDisk pristine;
        const std::vector<std::string> before =
            SplitLines(State(pristine, MakeTree(pristine, seed, true)));
        const std::vector<std::string> after = SplitLines(cut.state);
        ASSERT_EQ(before.size(), after.size());
        int changed = 0;
        for (size_t i = 0; i < before.size(); ++i)
            changed += before[i] != after[i];
        EXPECT_EQ(changed, cut.counts.done) << cut.log;
        if (cut.stopped) {
            ++stops;
            EXPECT_EQ(cut.log.find(Verdict("Modified", P("top/CVS/Root"))), std::string::npos);
        }
    }
    EXPECT_GT(stops, 0) << "no run was stopped: the cases show nothing";
}

TEST_P(ParallelRun, ADiskThatTurnsSlowMidWalkIsWalkedOnInParallelFromWhereTheWalkStood) {
    // Quick at first, so the walk goes one entry at a time, then slow: the walk goes on with many
    // requests in flight from folders open at every depth, each part-way through its listing.
    // What it tells and leaves is what the walk one entry at a time tells and leaves.
    // Four levels of folders, three subfolders each, with files between them; the CVS folders
    // are listed between the first subfolder and the second, so that the top's own comes to the
    // walk after it went on in parallel, in some of the cases.
    std::vector<std::string> folders = {"top"};
    for (size_t at = 0; at < folders.size(); ++at) {
        if (std::count(folders[at].begin(), folders[at].end(), '/') == 3) continue;
        for (const char* name : {"/B", "/D", "/F"})
            folders.push_back(folders[at] + name);
    }
    auto run = [&](int jobs, int slowAfterCalls, size_t* threads) {
        VirtualDisk disk;
        for (const std::string& folder : folders) {
            disk.AddFile(folder + "/CVS/Root", kOld);
            disk.AddFile(folder + "/.#.a", "x");
            disk.AddFile(folder + "/c.c", "text");
            disk.AddFile(folder + "/e.#.z", "x");
        }
        int calls = 0;
        std::set<std::thread::id> ids;
        disk.onCall = [&](const char*, const std::string&) {
            ids.insert(std::this_thread::get_id());  // under the disk's lock
            if (++calls < slowAfterCalls) return;
            WaitOut(std::chrono::microseconds(150));
        };
        Recorder core(&disk);
        core.job.currentRoot = kOld;
        core.job.newRoot = kNew;
        core.job.jobs = jobs;
        core.Run(GetParam(), "top");
        disk.onCall = nullptr;
        if (threads) *threads = ids.size();
        std::string state;
        for (const std::string& folder : folders) {
            state += folder + ": " + disk.Content(folder + "/CVS/Root").value_or("(gone)") +
                     (disk.Content(folder + "/.#.a") ? " .#.a" : "") + "\n";
        }
        return std::make_pair(core.log, state);
    };
    const auto one = run(1, INT32_MAX, nullptr);
    size_t most = 0;
    for (const int slowAfterCalls : {1, 9, 40, 130, 400}) {
        SCOPED_TRACE("slow after " + std::to_string(slowAfterCalls) + " calls");
        size_t threads = 0;
        const auto many = run(16, slowAfterCalls, &threads);
        EXPECT_EQ(many.first, one.first);
        EXPECT_EQ(many.second, one.second);
        most = std::max(most, threads);
    }
    EXPECT_GT(most, 1u) << "no thread was added: the cases show nothing";
}

// ---------------------------------------------------------------------------------------------
// What is told as it is done, and what is held meanwhile

// Counts, as the run tells them, the lines about the entries of one folder, beside what was
// listed of it and done in it so far.
class FolderWatch : public Observer {
public:
    explicit FolderWatch(std::string folder) : m_folder(std::move(folder)) {}

    void OnFolder(std::string_view path) override { Note(path); }
    void OnVerdict(zendra::Verdict verdict, std::string_view path,
                   const std::error_code& error) override {
        if (verdict == zendra::Verdict::kError)
            errors.push_back(std::string(path) + ": " + error.message());
        if (verdict == zendra::Verdict::kDeleted && Note(path) && toldEntries == 1)
            removedAtFirst = removed.load();
    }
    bool ShouldStop() override { return false; }

    std::atomic<long> listed{0};   // entries of the folder listed
    std::atomic<long> removed{0};  // files removed in it
    long toldEntries = 0;          // lines about its entries
    long mostAhead = 0;            // the most of its entries listed and not yet told
    long removedAtFirst = -1;      // files removed when the first removal was told
    std::vector<std::string> errors;

private:
    // Whether path is an entry of the folder, counted as told.
    bool Note(std::string_view path) {
        if (!path.starts_with(m_folder + kPathSeparator) ||
            path.find(kPathSeparator, m_folder.size() + 1) != std::string_view::npos)
            return false;
        ++toldEntries;
        mostAhead = std::max(mostAhead, listed.load() - toldEntries);
        return true;
    }

    std::string m_folder;
};

TEST(ParallelTelling, AHugeFolderIsToldAsItIsWalkedHoldingFewOfItsEntriesUntold) {
    // 4,000 temporary files, or as many subfolders, in one folder of a disk that waits at every
    // call: what is done is told as it goes, whatever the requests in flight, and what is held
    // untold stays far below the folder's size.
    constexpr int kEntries = 4000;
    for (const bool subfolders : {false, true}) {
        for (const int jobs : {1, 2, 16}) {
            SCOPED_TRACE(std::string(subfolders ? "subfolders" : "temporaries") + ", " +
                         std::to_string(jobs) + " in flight");
            VirtualDisk disk;
            disk.AddFile("top/CVS/Root", kOld);
            for (int i = 0; i < kEntries; ++i) {
                const std::string number = std::to_string(10000 + i);
                if (subfolders) {
                    disk.AddFolder("top/big/" + number);
                } else {
                    disk.AddFile("top/big/.#." + number, "x");
                }
            }
            const std::string big = P("top/big");
            FolderWatch watch(big);
            disk.onCall = [&](const char* action, const std::string& path) {
                if (std::string_view(action) == "list" && path == big) ++watch.listed;
                if (std::string_view(action) == "remove") ++watch.removed;
                WaitOut(std::chrono::microseconds(20));
            };
            Engine engine(&disk);
            Job job;
            job.operation = Operation::kCleanTemporaries;
            job.folder = "top";
            job.jobs = jobs;
            const zendra::Outcome outcome = engine.Run(job, watch);
            disk.onCall = nullptr;

            EXPECT_EQ(watch.errors, std::vector<std::string>{});
            EXPECT_EQ(watch.toldEntries, kEntries);
            EXPECT_EQ(outcome.counts.done, subfolders ? 0 : kEntries);
            EXPECT_LT(watch.mostAhead, kEntries / 4) << "the folder was held untold";
            if (!subfolders) {
                EXPECT_LT(watch.removedAtFirst, kEntries / 4)
                    << "nothing was told until the folder was done";
            }
        }
    }
}

TEST(ParallelTelling, AFolderRemovedWhileItIsListedOrBeforeIsPassedOverInSilence) {
    // Listed after it was removed ("No such file or directory"), or removed before it was
    // opened: gone already, like a Root or a temporary file removed by someone else.
    for (const bool opened : {true, false}) {
        for (const int jobs : {1, 16}) {
            SCOPED_TRACE(std::string(opened ? "removed once open" : "removed before") + ", " +
                         std::to_string(jobs) + " in flight");
            VirtualDisk disk;
            disk.AddFile("top/CVS/Root", kOld);
            disk.AddFile("top/a/.#.t", "x");
            disk.AddFile("top/gone/.#.t", "x");
            disk.AddFile("top/gone/CVS/Root", kOld);
            disk.AddFile("top/z/.#.t", "x");
            const auto gone = std::make_error_code(std::errc::no_such_file_or_directory);
            (opened ? disk.failList : disk.failOpen)[P("top/gone")] = gone;
            for (const Operation operation :
                 {Operation::kCleanTemporaries, Operation::kChangeRoot}) {
                Recorder core(&disk);
                core.job.currentRoot = kOld;
                core.job.newRoot = kNew;
                core.job.jobs = jobs;
                core.Run(operation, "top");
                EXPECT_EQ(core.reasons, std::vector<std::string>{});
                EXPECT_EQ(core.counts.errors, 0);
                EXPECT_EQ(core.log.find("gone" + std::string(1, kPathSeparator)), std::string::npos)
                    << core.log;
            }
        }
    }
}

TEST(ParallelTelling, AFailureToAllocateOnAThreadEndsTheRunWithAnErrorNotTheProgram) {
    // Thrown while a folder is opened, on the job's thread one entry at a time or on a worker:
    // what was done before is told, then the failure; no folder after it is entered, and the
    // top's own Root, which a whole walk alone may rewrite, keeps the current root.
    for (const Operation operation : {Operation::kCleanTemporaries, Operation::kChangeRoot}) {
        for (const int jobs : {1, 16}) {
            const bool clean = operation == Operation::kCleanTemporaries;
            SCOPED_TRACE(std::string(clean ? "clean" : "change") + ", " + std::to_string(jobs) +
                         " in flight");
            VirtualDisk disk;
            disk.AddFile("top/CVS/Root", kOld);
            auto target = [clean](int i) {
                return "top/d" + std::to_string(10 + i) + (clean ? "/.#.t" : "/CVS/Root");
            };
            for (int i = 0; i < 40; ++i)
                disk.AddFile(target(i), clean ? "x" : kOld);
            std::atomic<bool> thrown{false};
            disk.onCall = [&](const char* action, const std::string& path) {
                if (std::string_view(action) == "open folder" && path == P("top/d30") &&
                    !thrown.exchange(true))
                    throw std::bad_alloc();
                WaitOut(std::chrono::microseconds(300));
            };
            Recorder core(&disk);
            core.job.currentRoot = kOld;
            core.job.newRoot = kNew;
            core.job.jobs = jobs;
            core.Run(operation, "top");
            disk.onCall = nullptr;
            ASSERT_TRUE(thrown);
            EXPECT_EQ(core.counts.errors, 1);
            ASSERT_EQ(core.reasons.size(), 1u);
            EXPECT_EQ(core.reasons[0],
                      "top: " + std::make_error_code(std::errc::not_enough_memory).message());
            EXPECT_NE(core.log.find(Verdict(clean ? "Deleted" : "Modified", P(target(0)))),
                      std::string::npos)
                << core.log;
            EXPECT_TRUE(core.log.ends_with(Verdict("Error", "top"))) << core.log;
            int changed = 0;
            for (int i = 0; i < 40; ++i)
                changed += disk.Content(target(i)) != (clean ? std::optional<std::string>("x")
                                                             : std::optional<std::string>(kOld));
            EXPECT_EQ(core.counts.done, changed);
            EXPECT_LT(changed, 40) << "the run went on";
            EXPECT_EQ(disk.Content("top/CVS/Root"), kOld);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothOperations, ParallelRun,
                         ::testing::Values(Operation::kChangeRoot, Operation::kCleanTemporaries),
                         [](const ::testing::TestParamInfo<Operation>& info) {
                             return info.param == Operation::kChangeRoot ? std::string("Change")
                                                                         : std::string("Clean");
                         });

}  // namespace
}  // namespace zendra::test
