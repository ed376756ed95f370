// What a walk holds for each level of depth: both operations over chains of folders 1,000,
// 10,000 and 100,000 levels deep (each level a temporary file, every tenth a CVS/Root), the log
// counted and thrown away. Prints the peak heap growth a level, the time, and the descriptors
// held at the peak.
//
//   depth_bench [--dir FOLDER | --on-disk] [--keep] [--depth N]
#include <dirent.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "engine.h"
#include "test.h"

namespace zendra::bench {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kOld = ":pserver:anon@old.example.org:/cvs\n";
const std::string kNew = ":ext:me@new.example.org:/srv/cvs";

size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

int OpenDescriptors() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count - 3;  // ".", ".." and the listing's own
}

// The engine, its log counted, the heap and the descriptors sampled every 256 entries.
class SamplingCore : public Observer {
public:
    void OnFolder(std::string_view) override { ++m_lines; }
    void OnVerdict(Verdict, std::string_view, const std::error_code&) override { ++m_lines; }
    bool ShouldStop() override {
        if ((++m_calls & 255) != 0) return false;
        m_peakHeap = std::max(m_peakHeap, HeapInUse());
        m_peakFds = std::max(m_peakFds, OpenDescriptors());
        return false;
    }
    struct Figures {
        double seconds;
        size_t heap;
        int fds;
        long lines;
    };
    Figures Walk(Operation operation, const std::string& dir) {
        m_lines = m_calls = 0;
        const size_t base = HeapInUse();
        m_peakHeap = base;
        m_peakFds = 0;
        const auto start = Clock::now();
        m_engine.Run({operation, dir, kOld, kNew}, *this);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return {seconds, m_peakHeap - base, m_peakFds, m_lines};
    }

private:
    Engine m_engine;
    long m_lines = 0, m_calls = 0;
    size_t m_peakHeap = 0;
    int m_peakFds = 0;
};

}  // namespace
}  // namespace zendra::bench

int main(int argc, char* argv[]) {
    using namespace zendra::bench;
    RunOptions options;
    std::vector<int> depths = {1000, 10000, 100000};
    for (int i = 1; i < argc; ++i) {
        if (options.ParseOption(argc, argv, i)) continue;
        if (std::strcmp(argv[i], "--depth") == 0 && i + 1 < argc) {
            depths = {PositiveNumber(argv[++i])};
        } else {
            std::fprintf(stderr, "usage: %s [--dir FOLDER | --on-disk] [--keep] [--depth N]\n",
                         argv[0]);
            return 2;
        }
    }
    const std::string work = MakeWorkFolder(options.under, "zendra-depth-bench");
    if (work.empty()) return 1;
    std::printf("== a chain of folders, the walk's own memory (log thrown away) in %s\n",
                work.c_str());
    std::printf("  %8s  %-9s %9s %12s %14s %8s\n", "depth", "operation", "seconds", "heap KiB",
                "KiB a level", "fds");
    for (const int depth : depths) {
        const std::string chain = work + "/" + std::to_string(depth);
        zendra::test::MakeDeepChain(chain, depth, "d", kOld, 10);
        SamplingCore core;
        for (const zendra::Operation operation :
             {zendra::Operation::kCleanTemporaries, zendra::Operation::kChangeRoot}) {
            const SamplingCore::Figures f = core.Walk(operation, chain);
            std::printf("  %8d  %-9s %9.2f %12.1f %14.3f %8d\n", depth,
                        operation == zendra::Operation::kCleanTemporaries ? "clean" : "set-root",
                        f.seconds, static_cast<double>(f.heap) / 1024.0,
                        static_cast<double>(f.heap) / 1024.0 / depth, f.fds);
        }
        if (!options.keep) zendra::test::RemoveTree(chain);
    }
    if (!options.keep) zendra::test::RemoveTree(work);
    return 0;
}
