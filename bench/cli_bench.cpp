// Runs zendra-cvs on the synthetic working copy of wizard_bench, beside the bare walk, and prints
// its time over the bare walk's for both operations.
//
//   cli_bench [--scale N] [--runs N] [--dir FOLDER | --on-disk] [--keep]
//
// The reference tree has 100 categories of 200 packages (about 420,000 entries). It is made in a
// new folder under /dev/shm when that exists, so that the figures show what the program costs
// rather than what the disk does; --dir puts it under another folder, --on-disk under /var/tmp.
// The program runs as a user runs it, a child process whose standard output goes to /dev/null;
// its time includes starting, the checks before the run and, for a change of root, making the
// changes durable at the end.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bare_walk.h"
#include "bench_support.h"
#include "synthetic_tree.h"

namespace zendra::bench {
namespace {

using Clock = std::chrono::steady_clock;

struct Timing {
    double wall = 0, cpu = 0;  // seconds
    int status = -1;
};

// The bare walk, timed in this process.
Timing TimeBare(BareWalk& walk, const std::string& tree) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = Clock::now();
    walk.Walk(tree);
    Timing t;
    t.wall = std::chrono::duration<double>(Clock::now() - start).count();
    getrusage(RUSAGE_SELF, &after);
    t.cpu = CpuSeconds(after) - CpuSeconds(before);
    t.status = 0;
    return t;
}

// zendra-cvs with these arguments, its output thrown away.
Timing TimeProgram(std::vector<std::string> args) {
    args.insert(args.begin(), ZENDRA_CVS_PATH);
    Timing t;
    rusage usage{};
    const auto start = Clock::now();
    t.status = RunProgram(std::move(args), "", "", &usage);
    t.wall = std::chrono::duration<double>(Clock::now() - start).count();
    t.cpu = CpuSeconds(usage);
    return t;
}

struct Series {
    std::vector<double> wall, cpu;
    int failures = 0;
    void Add(const Timing& t) {
        wall.push_back(t.wall);
        cpu.push_back(t.cpu);
        failures += t.status != 0;
    }
};

void Report(const char* title, const Series& bare, const Series& program, const char* what) {
    const double b = Median(bare.wall), p = Median(program.wall);
    std::printf("\n== %s (%zu runs: median, and best in brackets)\n", title, program.wall.size());
    std::printf("  bare walk                 %7.3f s (%.3f)\n", b, Least(bare.wall));
    std::printf("  %-25s %7.3f s (%.3f)   %.2f x bare walk (best %.2f)\n", what, p,
                Least(program.wall), p / b, Least(program.wall) / Least(bare.wall));
    std::printf(
        "  processor time            bare walk %.3f s, zendra-cvs %.3f s: %.2f x (medians)\n",
        Median(bare.cpu), Median(program.cpu), Median(program.cpu) / Median(bare.cpu));
    if (program.failures) std::printf("  %d runs of zendra-cvs FAILED\n", program.failures);
}

}  // namespace
}  // namespace zendra::bench

int main(int argc, char* argv[]) {
    using namespace zendra::bench;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    RunOptions options;
    for (int i = 1; i < argc; ++i) {
        if (!options.ParseOption(argc, argv, i)) {
            std::fprintf(stderr, "usage: %s %s\n", argv[0], RunOptions::kUsage);
            return 2;
        }
    }
    const int scale = options.scale, runs = options.runs;
    // A folder of its own, which is all that goes at the end.
    const std::string work = MakeWorkFolder(options.under, "zendra-cli-bench");
    if (work.empty()) return 1;
    const std::string tree = work + "/ports";
    TreeShape shape;
    shape.categories *= scale;
    const auto madeStart = Clock::now();
    const long entries = MakeTree(tree, shape);
    std::printf("tree %s: %ld entries (%d packages) made in %.1f s\n", tree.c_str(), entries,
                shape.categories * shape.packagesPerCategory,
                std::chrono::duration<double>(Clock::now() - madeStart).count());
    {
        BareWalk warm;  // the caches warmed for everyone alike
        warm.operation = BareWalk::Operation::kChangeRoot;
        warm.Walk(tree);
    }

    // Cleaning: the bare walk, then the program, each on the full set of temporary files.
    Series bare, program, dry;
    for (int r = 0; r < runs; ++r) {
        BareWalk walk;
        sync();
        bare.Add(TimeBare(walk, tree));
        RestoreTemporaries(tree, shape);
        sync();
        dry.Add(TimeProgram({"clean", "-n", tree}));
        program.Add(TimeProgram({"clean", tree}));
        RestoreTemporaries(tree, shape);
    }
    Report("zendra-cvs clean", bare, program, "zendra-cvs clean");
    std::printf("  zendra-cvs clean -n       %7.3f s (%.3f)   %.2f x bare walk\n", Median(dry.wall),
                Least(dry.wall), Median(dry.wall) / Median(bare.wall));

    // Changing the root, back and forth: the bare walk one way (by rename, as the program
    // rewrites), the program the other.
    bare = {};
    program = {};
    dry = {};
    std::string holding = kOldRoot + "\n";
    auto other = [](const std::string& root) {
        return root.rfind(kOldRoot, 0) == 0 ? kNewRoot : kOldRoot;
    };
    for (int r = 0; r < runs; ++r) {
        BareWalk walk;
        walk.operation = BareWalk::Operation::kChangeRoot;
        walk.currentRoot = holding;
        walk.newRoot = other(holding);
        sync();
        bare.Add(TimeBare(walk, tree));
        holding = walk.newRoot;
        sync();
        dry.Add(TimeProgram({"set-root", "-n", other(holding), tree}));
        program.Add(TimeProgram({"set-root", other(holding), tree}));
        holding = other(holding);
    }
    Report("zendra-cvs set-root", bare, program, "zendra-cvs set-root");
    std::printf("  zendra-cvs set-root -n    %7.3f s (%.3f)   %.2f x bare walk\n", Median(dry.wall),
                Least(dry.wall), Median(dry.wall) / Median(bare.wall));

    if (!options.keep) std::filesystem::remove_all(work);
    return 0;
}
