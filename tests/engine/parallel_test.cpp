// Runs with many requests in flight over a file system in memory whose every call waits a random
// time: whatever order the calls come back in, the log, the counters and the tree left behind
// are those of the walk that does one thing at a time. Stops at random points and failures at
// random entries included.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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
        // Waited out on the clock: a sleep this short is no sleep on some systems.
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::microseconds(random() % (maxDelay.count() + 1));
        while (std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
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

INSTANTIATE_TEST_SUITE_P(BothOperations, ParallelRun,
                         ::testing::Values(Operation::kChangeRoot, Operation::kCleanTemporaries),
                         [](const ::testing::TestParamInfo<Operation>& info) {
                             return info.param == Operation::kChangeRoot ? std::string("Change")
                                                                         : std::string("Clean");
                         });

}  // namespace
}  // namespace zendra::test
