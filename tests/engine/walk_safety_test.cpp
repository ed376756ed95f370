// A walk cannot be led out of its tree by whatever changes under it, walks trees of any depth,
// and reports what it could not do.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "recorder.h"

// Every rename the engine makes, checked first: no descriptor of the process may still refer to
// the file about to be renamed over (a network file system would keep it under a hidden name).
namespace {
std::atomic<bool> g_watchRenames{false};
std::atomic<int> g_renamesWatched{0};
std::mutex g_heldLock;
std::vector<std::string> g_heldAtRename;  // the names renamed over while a descriptor held them

// The status of any descriptor of the process, asked of the system itself: one another thread
// opens or closes meanwhile is no concern of a thread sanitizer's.
int Stat(int fd, struct stat& st) {
    return static_cast<int>(syscall(SYS_fstat, fd, &st));
}
}  // namespace

extern "C" int renameat(int oldDirFd, const char* oldPath, int newDirFd, const char* newPath) {
    struct stat target {};
    if (g_watchRenames && fstatat(newDirFd, newPath, &target, AT_SYMLINK_NOFOLLOW) == 0) {
        ++g_renamesWatched;
        if (DIR* fds = opendir("/proc/self/fd")) {
            while (const dirent* entry = readdir(fds)) {
                struct stat st {};
                const int fd = atoi(entry->d_name);
                if (entry->d_name[0] == '.' || fd == dirfd(fds) || Stat(fd, st) != 0) continue;
                if (st.st_dev == target.st_dev && st.st_ino == target.st_ino) {
                    std::lock_guard lock(g_heldLock);
                    g_heldAtRename.push_back(newPath);
                }
            }
            closedir(fds);
        }
    }
    return static_cast<int>(syscall(SYS_renameat2, oldDirFd, oldPath, newDirFd, newPath, 0));
}

namespace zendra::test {
namespace {

const std::string kOld = ":pserver:anon@old.example.org:/cvs\n";
const std::string kNew = ":ext:me@new.example.org:/srv/cvs";

// Everything about a tree that a walk could change: each entry's kind, owner, mode and content.
std::map<std::string, std::string> Snapshot(const std::string& root) {
    std::map<std::string, std::string> snapshot;
    for (const std::string& name : ListTree(root)) {
        struct stat st {};
        lstat((root + "/" + name).c_str(), &st);
        snapshot[name] = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + ":" +
                         std::to_string(st.st_gid) + " " +
                         (S_ISREG(st.st_mode) ? ReadFile(root + "/" + name) : "");
    }
    return snapshot;
}

// Names below root that a rewrite would give its temporary files.
std::vector<std::string> Temporaries(const std::string& root) {
    std::vector<std::string> found;
    for (const std::string& name : ListTree(root)) {
        if (name.find("/.#.Root.") != std::string::npos || name.rfind(".#.Root.", 0) == 0)
            found.push_back(name);
    }
    return found;
}

// A folder for trees in memory where there is one.
std::string InMemory() {
    return std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "";
}

void WriteAt(int dirFd, const char* name, const std::string& bytes) {
    const int fd = openat(dirFd, name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
    if (fd < 0) return;
    if (write(fd, bytes.data(), bytes.size()) < 0) perror("write");
    close(fd);
}

struct RaceCase {
    const char* name;
    Operation operation;
    // The real folder and the link that trade places, below the tree.
    const char* real;
    const char* link;
};

class WalkRace : public ::testing::TestWithParam<RaceCase> {};

TEST_P(WalkRace, AFolderSwappedForALinkAtAnyInstantIsNeverFollowed) {
    const RaceCase& c = GetParam();
    // The tree in memory where there is such a folder: each change of root ends by making its
    // writes durable, which on a busy disk takes long.
    const TempDir dir(InMemory()), outside;
    const std::string tree = dir / "tree";
    // Outside: what a followed link would reach, owned by root in a tree owned by someone else.
    for (int i = 0; i < 20; ++i)
        WriteFile(outside / (".#.precious" + std::to_string(i)), "keep");
    WriteFile(outside / "CVS/Root", kOld);
    WriteFile(outside / "CVS/.#.kept", "keep");
    const auto before = Snapshot(outside.path());

    // Inside: a/ with temporaries and a CVS folder, swapped again and again with the link.
    MakeDirs(tree + "/a/CVS");
    const std::string real = tree + "/" + c.real, link = tree + "/" + c.link;
    ASSERT_EQ(
        symlink(std::string(c.real) == "a" ? outside.path().c_str() : (outside / "CVS").c_str(),
                link.c_str()),
        0);
    const int aFd = open((tree + "/a").c_str(), O_RDONLY | O_DIRECTORY);
    const int cvsFd = open((tree + "/a/CVS").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(aFd, 0);
    ASSERT_GE(cvsFd, 0);
    if (CanSwitchUser()) {
        for (const std::string& name : ListTree(tree))
            lchown((tree + "/" + name).c_str(), kNobody, kNoGroup);
    }

    // One thing at a time, and with many requests in flight.
    for (const int jobs : {1, 16}) {
        SCOPED_TRACE(std::to_string(jobs) + " in flight");
        std::atomic<bool> stop{false};
        std::atomic<long> swaps{0};
        std::thread swapper([&] {
            while (!stop) {
                if (renameat2(AT_FDCWD, real.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE) == 0)
                    ++swaps;
            }
        });

        // With many in flight, over a disk slow enough for the run to take every thread.
        TestDisk slow;
        slow.onAction = [](const char*, const std::string&) {
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        };
        Recorder core(jobs > 1 ? &slow : nullptr);
        core.job.jobs = jobs;
        core.job.currentRoot = kOld;
        core.job.newRoot = kNew;
        long runs = 0;
        // A second and a half, and 20 runs at least on a slow machine, 20 seconds at most.
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::milliseconds(1500);
        const auto last = start + std::chrono::seconds(20);
        while ((std::chrono::steady_clock::now() < end || runs < 20) &&
               std::chrono::steady_clock::now() < last) {
            // Put back, through the real folders' own descriptors, what the last run changed.
            for (int i = 0; i < 20; ++i)
                WriteAt(aFd, (".#.t" + std::to_string(i)).c_str(), "x");
            WriteAt(cvsFd, ".#.t", "x");
            WriteAt(cvsFd, "Root", kOld);
            core.log.clear();
            core.Run(c.operation, tree);
            ++runs;
        }
        stop = true;
        swapper.join();

        EXPECT_GT(runs, 10);
        EXPECT_GT(swaps.load(), 100);
        EXPECT_EQ(Snapshot(outside.path()), before) << "a walk acted outside its tree";
        EXPECT_EQ(Temporaries(tree), std::vector<std::string>{});
        EXPECT_EQ(Temporaries(outside.path()), std::vector<std::string>{});
    }
    close(aFd);
    close(cvsFd);
}

INSTANTIATE_TEST_SUITE_P(
    BothOperations, WalkRace,
    ::testing::Values(
        RaceCase{"CleanSwappingAFolder", Operation::kCleanTemporaries, "a", "b"},
        RaceCase{"CleanSwappingACvsFolder", Operation::kCleanTemporaries, "a/CVS", "a/CVSx"},
        RaceCase{"ChangeSwappingAFolder", Operation::kChangeRoot, "a", "b"},
        RaceCase{"ChangeSwappingACvsFolder", Operation::kChangeRoot, "a/CVS", "a/CVSx"}),
    [](const ::testing::TestParamInfo<RaceCase>& info) { return std::string(info.param.name); });

TEST(WalkRace, AFifoSwappedInForARootAtAnyInstantIsNeverOpened) {
    // A FIFO, hard-linked into the CVS folder, trades places with its Root again and again while
    // the root is changed; a writer waits to open the FIFO, which any reader would release.
    // In memory where there is such a folder: each change of root ends by making its writes
    // durable, which on a busy disk takes long.
    const TempDir dir(InMemory()), outside(InMemory());
    const std::string tree = dir / "tree", cvs = tree + "/a/CVS";
    const std::string fifo = outside / "fifo";
    WriteFile(tree + "/CVS/Root", kOld);
    MakeDirs(cvs);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::atomic<bool> ending{false}, released{false};
    std::thread writer([&] {
        const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // waits for a reader
        if (!ending) released = true;
        if (fd >= 0) close(fd);
    });

    for (const int jobs : {1, 16}) {
        SCOPED_TRACE(std::to_string(jobs) + " in flight");
        TestDisk slow;
        slow.onAction = [](const char*, const std::string&) {
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        };
        Recorder core(jobs > 1 ? &slow : nullptr);
        core.job.jobs = jobs;
        core.job.currentRoot = kOld;
        core.job.newRoot = kNew;
        long runs = 0, swaps = 0;
        // A second and a half, and 20 runs at least on a slow machine, 20 seconds at most.
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::milliseconds(1500),
                   last = start + std::chrono::seconds(20);
        while (!released && (std::chrono::steady_clock::now() < end || runs < 20) &&
               std::chrono::steady_clock::now() < last) {
            // The Root as it was, the FIFO beside it.
            unlink((cvs + "/Root").c_str());
            unlink((cvs + "/Swap").c_str());
            WriteFile(cvs + "/Root", kOld);
            if (link(fifo.c_str(), (cvs + "/Swap").c_str()) != 0) {
                ADD_FAILURE() << "cannot link the FIFO: " << strerror(errno);
                break;
            }
            std::atomic<bool> stop{false};
            std::thread swapper([&] {
                while (!stop) {
                    if (renameat2(AT_FDCWD, (cvs + "/Root").c_str(), AT_FDCWD,
                                  (cvs + "/Swap").c_str(), RENAME_EXCHANGE) == 0)
                        ++swaps;
                }
            });
            core.log.clear();
            core.Run(Operation::kChangeRoot, tree);
            stop = true;
            swapper.join();
            ++runs;
        }
        EXPECT_GT(runs, 10);
        EXPECT_GT(swaps, 100);
        EXPECT_FALSE(released) << "the FIFO was opened";
    }
    ending = true;
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // lets it go
    writer.join();
    if (reader >= 0) close(reader);
}

TEST(WalkRace, NoHandleOnAFileIsHeldWhenAnotherIsRenamedOverIt) {
    // Each Root, a read-only one, a Repository moved with its Root, and the chosen folder's own
    // Root, rewritten by rename: at each rename nothing of the process holds the old file.
    const TempDir dir(InMemory());
    const std::string tree = dir / "tree";
    const std::string from = ":pserver:anon@old.example.org:/cvs";
    const std::string to = ":ext:me@new.example.org:/srv/cvs";
    for (const int jobs : {1, 16}) {
        SCOPED_TRACE(std::to_string(jobs) + " in flight");
        RemoveTree(tree);
        WriteFile(tree + "/CVS/Root", from + "\n");
        for (int i = 0; i < 20; ++i) {
            const std::string folder = tree + "/m" + std::to_string(10 + i);
            WriteFile(folder + "/CVS/Root", from + "\n");
            if (i % 3 == 0)
                WriteFile(folder + "/CVS/Repository", "/cvs/m" + std::to_string(i) + "\n");
            if (i % 4 == 1) MakeReadOnly(folder + "/CVS/Root");
        }
        TestDisk slow;
        slow.onAction = [](const char*, const std::string&) {
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        };
        Recorder core(jobs > 1 ? &slow : nullptr);
        core.job.jobs = jobs;
        core.job.currentRoot = from + "\n";
        core.job.newRoot = to;
        g_renamesWatched = 0;
        g_watchRenames = true;
        core.Run(Operation::kChangeRoot, tree);
        g_watchRenames = false;
        EXPECT_EQ(core.reasons, std::vector<std::string>{});
        EXPECT_EQ(core.counts.done, 21 + 7);
        EXPECT_EQ(g_renamesWatched.load(), 21 + 7);
        std::lock_guard lock(g_heldLock);
        EXPECT_EQ(g_heldAtRename, std::vector<std::string>{});
        g_heldAtRename.clear();
        EXPECT_EQ(ReadFile(tree + "/m13/CVS/Repository"), "/srv/cvs/m3\n");
    }
}

// ---------------------------------------------------------------------------------------------
// Depth

// The soft limit on descriptors lowered for the life of the object.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t soft) {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit low = m_saved;
        low.rlim_cur = soft;
        m_ok = setrlimit(RLIMIT_NOFILE, &low) == 0;
    }
    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &m_saved); }
    bool ok() const { return m_ok; }

private:
    rlimit m_saved{};
    bool m_ok = false;
};

TEST(WalkDepth, ATreeFiveThousandLevelsDeepIsWalkedWholeForBothOperations) {
    TempDir dir;
    const int depth = 5000;
    MakeDeepChain(dir.path(), depth, "level", kOld);  // paths of over 30,000 bytes

    Recorder core;
    core.job.jobs = kDefaultJobs;  // the program's way, the deepest folders waiting longest
    core.Run(Operation::kCleanTemporaries, dir.path());
    EXPECT_EQ(core.counts.done, depth);
    EXPECT_EQ(core.counts.errors, 0);
    ChainCount left = CountDeepChain(dir.path(), "level", kOld);
    EXPECT_EQ(left.levels, depth);
    EXPECT_EQ(left.temporaries, 0);

    core.job.currentRoot = kOld;
    core.job.newRoot = kNew;
    core.Run(Operation::kChangeRoot, dir.path());
    EXPECT_EQ(core.counts.done, depth);
    EXPECT_EQ(core.counts.errors, 0);
    EXPECT_EQ(CountDeepChain(dir.path(), "level", kNew).roots, depth);
    // The deepest folder's line is there, with its whole path.
    std::string deepest = dir.path();
    for (int i = 0; i < depth; ++i)
        deepest += "/level";
    EXPECT_NE(core.log.find(Folder(deepest)), std::string::npos);
}

// The engine with a log that is counted, not kept: the lines of a tree 100,000 levels deep hold
// some ten thousand million bytes of paths.
class LogCounter : public Observer {
public:
    void OnFolder(std::string_view) override { ++lines; }
    void OnVerdict(zendra::Verdict, std::string_view, const std::error_code&) override { ++lines; }
    bool ShouldStop() override { return false; }
    long lines = 0;
};

TEST(WalkDepth, ATreeAHundredThousandLevelsDeepIsWalkedWholeForBothOperations) {
#ifdef ZENDRA_SANITIZED
    GTEST_SKIP() << "a walk deeper than the descriptor limit: the sanitizers' runtime needs "
                    "descriptors of its own to check memory (UBSan then takes a valid object for "
                    "a bad one); the five-thousand-level walk runs there";
#endif
    // In memory where the system has a tmpfs: a disk takes minutes over so many folders.
    TempDir dir(std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "");
    const int depth = 100000;  // far more than the machine stack or the descriptor limit allow
    // A Root every thousand levels: the system takes time in proportion to the depth for every
    // rename, so that one at each level would make the test take hours.
    const int rootEvery = 1000;
    MakeDeepChain(dir.path(), depth, "d", kOld, rootEvery);

    LogCounter core;
    Engine engine;
    // The cleanup as the programs run it, with many requests in flight; the change one at a time.
    Job job{Operation::kCleanTemporaries, dir.path(), kOld, kNew, kDefaultJobs};
    Counts counts = engine.Run(job, core).counts;
    EXPECT_EQ(counts.done, depth);
    EXPECT_EQ(counts.errors, 0);
    // The top, then a folder and a deletion a level, and a folder for each CVS folder.
    EXPECT_EQ(core.lines, 1 + 2L * depth + depth / rootEvery);
    EXPECT_EQ(CountDeepChain(dir.path(), "d", kOld).temporaries, 0);

    job.operation = Operation::kChangeRoot;
    job.jobs = 1;
    core.lines = 0;
    counts = engine.Run(job, core).counts;
    EXPECT_EQ(counts.done, depth / rootEvery);
    EXPECT_EQ(counts.errors, 0);
    EXPECT_EQ(core.lines, 1 + depth + depth / rootEvery);  // a folder a level, a Root's verdict
    const ChainCount left = CountDeepChain(dir.path(), "d", kNew);
    EXPECT_EQ(left.levels, depth);
    EXPECT_EQ(left.roots, depth / rootEvery);
}

TEST(WalkDepth, ATreeDeeperThanTheDescriptorLimitIsWalkedWhole) {
    // One thing at a time, and with many requests in flight, each thread holding descriptors.
    for (const int jobs : {1, 16}) {
        SCOPED_TRACE(std::to_string(jobs) + " in flight");
        TempDir dir;
        const int depth = 150;
        MakeDeepChain(dir.path(), depth, "d", kOld);
        // The real disk, which holds a descriptor a level; with many in flight, slow enough for
        // the run to take every thread.
        TestDisk slow;
        slow.onAction = [](const char*, const std::string&) {
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        };
        Recorder core(jobs > 1 ? &slow : nullptr);
        core.job.jobs = jobs;
        {
            DescriptorLimit limit(40);
            ASSERT_TRUE(limit.ok());
            core.Run(Operation::kCleanTemporaries, dir.path());
            core.job.currentRoot = kOld;
            core.job.newRoot = kNew;
            core.Run(Operation::kChangeRoot, dir.path());
        }
        EXPECT_EQ(core.counts.done, depth);
        EXPECT_EQ(core.counts.errors, 0) << core.log.substr(0, 2000);
        ChainCount left = CountDeepChain(dir.path(), "d", kNew);
        EXPECT_EQ(left.temporaries, 0);
        EXPECT_EQ(left.roots, depth);
    }
}

TEST(WalkDepth, AFolderReplacedWhileItsDescriptorWasGivenBackIsNotActedOn) {
#ifdef ZENDRA_SANITIZED
    GTEST_SKIP() << "a process out of descriptors: the sanitizers' runtime needs descriptors of "
                    "its own to check memory (UBSan then takes a valid object for a bad one)";
#endif
    TempDir dir;
    const int depth = 100;
    // Named to list before ".#.t", so that every level acts again once its subfolder is done.
    MakeDeepChain(dir.path(), depth, "-");
    std::string level5 = dir.path();
    for (int i = 0; i < 5; ++i)
        level5 += "/-";
    std::string level90 = dir.path();
    for (int i = 0; i < 90; ++i)
        level90 += "/-";

    // Deep in the walk, level 5 (long since given back) moves away and another folder with a
    // temporary file of its own takes its name.
    TestDisk disk;
    Recorder core(&disk);
    std::unique_ptr<DescriptorLimit> limit;
    bool replaced = false;
    core.onPump = [&](Recorder& r) {
        if (replaced || r.log.find(Folder(level90)) == std::string::npos) return;
        replaced = true;
        limit.reset();  // the walk holds every descriptor the limit lets it
        ASSERT_EQ(rename(level5.c_str(), (dir / "moved").c_str()), 0);
        WriteFile(level5 + "/.#.stranger", "x");
        WriteFile(level5 + "/-/.#.stranger", "x");
        limit = std::make_unique<DescriptorLimit>(30);
    };
    {
        limit = std::make_unique<DescriptorLimit>(30);
        ASSERT_TRUE(limit->ok());
        core.Run(Operation::kCleanTemporaries, dir.path());
        limit.reset();
    }
    ASSERT_TRUE(replaced);
    EXPECT_TRUE(Exists(level5 + "/.#.stranger"));
    EXPECT_TRUE(Exists(level5 + "/-/.#.stranger"));
    EXPECT_GT(core.counts.errors, 0);
    bool toldWhy = false;
    for (const std::string& reason : core.reasons)
        toldWhy |= reason.find("Folder was replaced while it was walked") != std::string::npos;
    EXPECT_TRUE(toldWhy) << core.log.substr(0, 3000);
}

}  // namespace
}  // namespace zendra::test
