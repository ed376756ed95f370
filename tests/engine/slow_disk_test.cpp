// Runs with many requests in flight over the platform's real disk made slow, as a network file
// system is: every listing and every open waits, so that the walk goes on in parallel, folders
// being listed by one thread while their subfolders are opened by others. The tree is deep and its
// folders are listed over several steps, below the depth where folders keep little of their
// listing. Whatever the threads do, a dry run tells byte for byte what the walk one entry at a
// time tells, and a real run does and tells the same. Run under ThreadSanitizer, these are the
// tests that prove the walk's threads keep their rules on a real disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "dry_run_disk.h"
#include "recorder.h"

namespace zendra::test {
namespace {

const std::string kOld = ":pserver:old@h:/cvs\n";
const std::string kNew = ":pserver:u@h:/cvs2";

// Waits out a round trip of a network file system.
void RoundTrip() {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
}

// The real disk, each listing step and each open waiting a round trip. Unlike TestDisk it hands
// the listing on as the real disk gives it, entry by entry, so that a folder is listed while its
// subfolders are opened.
class SlowFolder final : public ForwardingFolder {
public:
    using ForwardingFolder::ForwardingFolder;

    bool Next(DirEntry& entry, std::error_code& error) override {
        // One round trip for every few entries, as a listing comes in batches.
        if (++m_listed % 8 == 1) RoundTrip();
        return real().Next(entry, error);
    }

protected:
    std::unique_ptr<zendra::Folder> WrapFolder(std::unique_ptr<zendra::Folder> folder,
                                               std::string_view name) override {
        (void)name;
        RoundTrip();
        return std::make_unique<SlowFolder>(std::move(folder));
    }
    std::unique_ptr<File> WrapFile(std::unique_ptr<File> file, std::string_view name) override {
        (void)name;
        RoundTrip();
        return file;
    }

private:
    size_t m_listed = 0;
};

class SlowDisk final : public ForwardingDisk {
public:
    SlowDisk() : ForwardingDisk(MakeSystemDisk()) {}

protected:
    std::unique_ptr<zendra::Folder> WrapFolder(std::unique_ptr<zendra::Folder> folder,
                                               const std::string& path) override {
        (void)path;
        return std::make_unique<SlowFolder>(std::move(folder));
    }
};

// A name padded to 100 characters.
std::string Padded(const std::string& name) {
    return name + std::string(100 - name.size(), 'x');
}

void MakeCvsFolder(const std::string& folder) {
    WriteFile(folder + "/CVS/Root", kOld);
    WriteFile(folder + "/CVS/Repository", "module\n");
    WriteFile(folder + "/CVS/Entries", "D\n");
    WriteFile(folder + "/CVS/.#.a", "x");
    WriteFile(folder + "/CVS/.#.b", "x");
}

// Below root, a chain of 40 nested folders; each at depth 30 to 39 also holds 8 leaf folders (with
// their CVS folder and 3 temporaries), 40 temporaries and 60 other files, all with names of 100
// characters: more than 8 KB of entries, listed over several steps. Every folder is a checkout.
void MakeDeepTree(const std::string& root) {
    MakeCvsFolder(root);
    std::string folder = root;
    for (int depth = 1; depth <= 40; ++depth) {
        folder += "/d" + std::string(depth < 10 ? "0" : "") + std::to_string(depth);
        MakeCvsFolder(folder);
        if (depth < 30 || depth > 39) continue;
        for (int i = 0; i < 8; ++i) {
            const std::string leaf = folder + "/" + Padded("leaf" + std::to_string(i));
            MakeCvsFolder(leaf);
            for (int t = 0; t < 3; ++t)
                WriteFile(leaf + "/" + Padded(".#.t" + std::to_string(t)), "x");
        }
        for (int i = 0; i < 40; ++i)
            WriteFile(folder + "/" + Padded(".#.temp" + std::to_string(i)), "x");
        for (int i = 0; i < 60; ++i)
            WriteFile(folder + "/" + Padded("file" + std::to_string(i)), "text");
    }
}

constexpr int kRoots = 1 + 40 + 10 * 8;
constexpr int kTemporaries = kRoots * 2 + 10 * (8 * 3 + 40);

struct Outcome {
    std::string log;
    Counts counts;
    std::string state;  // the tree after the run
};

Outcome RunOver(const std::string& root, Operation operation, int jobs, bool dry) {
    SlowDisk slow;
    DryRunDisk dryRun(slow);
    Recorder core(dry ? static_cast<Disk*>(&dryRun) : &slow);
    core.job.jobs = jobs;
    core.job.currentRoot = kOld;
    core.job.newRoot = kNew;
    core.Run(operation, root);
    return {core.log, core.counts, TreeState(root)};
}

// The lines of log, sorted, with the path of the top written "TOP".
std::vector<std::string> SortedLines(const std::string& log, const std::string& root) {
    std::vector<std::string> lines = SplitLines(log);
    for (std::string& line : lines) {
        const size_t at = line.find(root);
        if (at != std::string::npos) line.replace(at, root.size(), "TOP");
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

struct SlowCase {
    const char* name;
    Operation operation;
    int done;  // files acted on
};

class SlowRealDisk : public ::testing::TestWithParam<SlowCase> {};

TEST_P(SlowRealDisk, ADryRunTellsWhatTheWalkOneEntryAtATimeTellsAtAnyNumberInFlight) {
    const SlowCase& c = GetParam();
    const TempDir dir;
    MakeDeepTree(dir.path());
    const std::string before = TreeState(dir.path());
    const Outcome one = RunOver(dir.path(), c.operation, 1, true);
    EXPECT_EQ(one.counts.done, c.done);
    EXPECT_EQ(one.counts.errors, 0) << one.log.substr(0, 2000);
    for (const int jobs : {2, 16, 64}) {
        SCOPED_TRACE(std::to_string(jobs) + " in flight");
        const Outcome many = RunOver(dir.path(), c.operation, jobs, true);
        EXPECT_EQ(many.log, one.log);
        EXPECT_EQ(many.counts.done, c.done);
        EXPECT_EQ(many.state, before);
    }
}

TEST_P(SlowRealDisk, ARealRunDoesAndTellsWhatTheWalkOneEntryAtATimeDoesAtAnyNumberInFlight) {
    const SlowCase& c = GetParam();
    const TempDir one;
    MakeDeepTree(one.path());
    const Outcome alone = RunOver(one.path(), c.operation, 1, false);
    EXPECT_EQ(alone.counts.done, c.done);
    EXPECT_EQ(alone.counts.errors, 0) << alone.log.substr(0, 2000);
    for (const int jobs : {2, 16, 64}) {
        SCOPED_TRACE(std::to_string(jobs) + " in flight");
        const TempDir dir;
        MakeDeepTree(dir.path());
        const Outcome many = RunOver(dir.path(), c.operation, jobs, false);
        // A rewrite renames a new file over the Root, which may move it in its folder's listing:
        // the lines are compared whatever their order.
        EXPECT_EQ(SortedLines(many.log, dir.path()), SortedLines(alone.log, one.path()));
        EXPECT_EQ(many.counts.done, c.done);
        EXPECT_EQ(many.counts.errors, 0);
        // Every Root rewritten, every temporary gone, nothing else changed.
        EXPECT_EQ(ListTree(dir.path()), ListTree(one.path()));
        for (const std::string& name : ListTree(dir.path())) {
            if (name.back() == '/') continue;
            EXPECT_EQ(ReadFile(dir / name), ReadFile(one / name)) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    BothOperations, SlowRealDisk,
    ::testing::Values(SlowCase{"Clean", Operation::kCleanTemporaries, kTemporaries},
                      SlowCase{"ChangeRoot", Operation::kChangeRoot, kRoots}),
    [](const ::testing::TestParamInfo<SlowCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zendra::test
