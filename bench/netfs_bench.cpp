// Both operations of zendra-cvs on a slow file system, as working copies on NFS or SMB are: every
// lookup, open, read and rename waits for a round trip. The tree is served by delayfs, a FUSE
// file system of the bench's own that waits a set time at every request, mounted afresh for each
// run so that no cache of the kernel carries over from one run to the next.
//
//   netfs_bench [--delays US,US,...] [--categories N] [--runs N] [--dir FOLDER] [--keep]
//               [--no-strace]
//
// For each delay (default 0 and 200 microseconds; 1000 takes about five times as long as 200) it
// times zendra-cvs set-root, clean -n and clean (and, where zendra-cvs takes -j, each at -j 1 and
// -j 16), the bare walk of bench/bare_walk.h listing the tree and deleting its temporary files,
// the bare walk rewriting the Roots by rename, find DIR -name '.#.*' and, where fd-find is
// installed, fdfind's listing with 16 threads, then prints a table of
// the times and of each over its bare walk. The tree has N categories of 200 packages (default
// 10: about 42,000 entries, 6,001 Root files, 200 temporary files to delete). With strace, it
// also counts the system calls per Root file of zendra-cvs set-root and of the bare walk, on a
// small tree at 0 microseconds, beside each other. Where FUSE cannot be mounted, it says so and
// ends with status 0.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "bare_walk.h"
#include "bench_support.h"
#include "synthetic_tree.h"

namespace zendra::bench {
namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// ---- child processes

int Run(std::vector<std::string> args, const std::string& out = "", const std::string& err = "") {
    return RunProgram(std::move(args), out, err);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whether text names the option -j: "-j" after a blank, comma or bracket, and no letter after.
bool MentionsJobs(const std::string& text) {
    for (size_t at = text.find("-j"); at != std::string::npos; at = text.find("-j", at + 1)) {
        const char before = at > 0 ? text[at - 1] : ' ';
        const char after = at + 2 < text.size() ? text[at + 2] : ' ';
        if ((before == ' ' || before == ',' || before == '[' || before == '\n') &&
            !std::isalnum(static_cast<unsigned char>(after)) && after != '-') {
            return true;
        }
    }
    return false;
}

// ---- the mount

// What a signal must undo: the mount point and delayfs of the mount in place. A signal unmounts
// at once, which ends the run in progress with errors, and the bench stops after it.
char mountedPoint[PATH_MAX];
volatile pid_t mountedDaemon = -1;
volatile sig_atomic_t stopSignal = 0;

void StopOnSignal(int signal) {
    stopSignal = signal;
    if (mountedDaemon > 0) {
        umount2(mountedPoint, MNT_DETACH);
        kill(mountedDaemon, SIGTERM);
    }
}

bool IsMounted(const std::string& point) {
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, where;
        fields >> id >> parent >> device >> root >> where;
        if (where == point) return true;
    }
    return false;
}

// delayfs serving source at point, waiting delay microseconds at each request; unmounted when it
// goes, whatever happened in between.
class Mount {
public:
    Mount(const std::string& source, const std::string& point, const std::string& log)
        : source_(source), point_(point), log_(log) {}
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;
    ~Mount() { Stop(); }

    // Mounts; false, with delayfs's words in error, when it could not. With requests, delayfs
    // writes there how many requests it served, once it is unmounted.
    bool Start(unsigned delay, std::string& error, const std::string& requests = "") {
        const std::string delayArg = "--delay=" + std::to_string(delay);
        const std::string requestsArg = "--requests=" + (requests.empty() ? "" : requests);
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid < 0) {
            error = std::strerror(errno);
            return false;
        }
        if (pid == 0) {
            // delayfs ends with the bench, however the bench ends, and unmounts then.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(1);
            const int fd = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            if (requests.empty()) {
                execl(DELAYFS_PATH, "delayfs", delayArg.c_str(), "-f", "-o",
                      "default_permissions,max_threads=64,fsname=delayfs", source_.c_str(),
                      point_.c_str(), static_cast<char*>(nullptr));
            } else {
                execl(DELAYFS_PATH, "delayfs", delayArg.c_str(), requestsArg.c_str(), "-f", "-o",
                      "default_permissions,max_threads=64,fsname=delayfs", source_.c_str(),
                      point_.c_str(), static_cast<char*>(nullptr));
            }
            _exit(127);
        }
        pid_ = pid;
        std::snprintf(mountedPoint, sizeof mountedPoint, "%s", point_.c_str());
        mountedDaemon = pid;
        const auto start = Clock::now();
        while (Since(start) < 10) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                mountedDaemon = -1;
                error = ReadFile(log_);
                if (error.empty()) error = "delayfs ended at once";
                return false;
            }
            if (IsMounted(point_)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        error = "delayfs did not mount within 10 s";
        Stop();
        return false;
    }

    void Stop() {
        if (pid_ <= 0) return;
        if (IsMounted(point_)) {
            const bool root = geteuid() == 0;
            if (!(root && umount2(point_.c_str(), 0) == 0) &&
                Run({"fusermount3", "-u", point_}) != 0) {
                if (root) {
                    umount2(point_.c_str(), MNT_DETACH);
                } else {
                    Run({"fusermount3", "-u", "-z", point_});
                }
            }
        }
        // Unmounted, delayfs ends by itself; it is made to when it does not.
        int status = 0;
        const auto start = Clock::now();
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (Since(start) > 10) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = -1;
        mountedDaemon = -1;
    }

private:
    std::string source_, point_, log_;
    pid_t pid_ = -1;
};

// ---- what is timed

struct Options {
    std::vector<unsigned> delays{0, 200};
    int categories = 10;
    int runs = 1;
    std::string under;
    bool keep = false;
    bool strace = true;
};

// How zendra-cvs takes -j: not at all, before the command, or after it.
enum class Jobs { kNone, kGlobal, kCommand };

struct Bench {
    Options options;
    std::string work, source, point;
    TreeShape shape;
    Jobs jobs = Jobs::kNone;
    // What the Roots hold now: the tree's line end at first, none once rewritten.
    std::string holding = kOldRoot + "\n";
    int failures = 0;
    // Row name -> delay -> times of the runs.
    std::map<std::string, std::map<unsigned, std::vector<double>>> times;
    std::vector<std::string> rows;

    static std::string Other(const std::string& root) {
        return root.rfind(kOldRoot, 0) == 0 ? kNewRoot : kOldRoot;
    }

    std::vector<std::string> Program(const std::string& command, int jobCount,
                                     std::vector<std::string> rest) {
        std::vector<std::string> args{ZENDRA_CVS_PATH};
        if (jobCount > 0 && jobs == Jobs::kGlobal) {
            args.insert(args.end(), {"-j", std::to_string(jobCount)});
        }
        args.push_back(command);
        if (jobCount > 0 && jobs == Jobs::kCommand) {
            args.insert(args.end(), {"-j", std::to_string(jobCount)});
        }
        args.insert(args.end(), rest.begin(), rest.end());
        return args;
    }

    void Record(const std::string& row, unsigned delay, double seconds, bool ok) {
        if (times.find(row) == times.end()) rows.push_back(row);
        times[row][delay].push_back(seconds);
        std::printf("  %-40s %8.3f s%s\n", row.c_str(), seconds, ok ? "" : "   FAILED");
        if (!ok) ++failures;
    }

    // Times what on a fresh mount; with requests, delayfs writes there how many requests it
    // served, once this returns.
    template <typename What>
    void OnFreshMount(unsigned delay, What what, const std::string& requests = "") {
        Mount mount(source, point, work + "/delayfs.log");
        std::string error;
        if (stopSignal == 0 && !mount.Start(delay, error, requests)) {
            throw std::runtime_error("delayfs: " + error);
        }
        if (stopSignal == 0) what();
        if (stopSignal != 0) throw std::runtime_error("stopped by a signal");
    }

    // Times zendra-cvs (or find) with args; a run fails on a status other than 0, or when done
    // does not find on the tree what the run was to do.
    void TimeProgram(const std::string& row, unsigned delay, std::vector<std::string> args,
                     const std::function<bool()>& done = {}) {
        OnFreshMount(delay, [&] {
            const std::string err = work + "/stderr.log";
            const auto start = Clock::now();
            const int status = Run(args, "", err);
            const double seconds = Since(start);
            Record(row, delay, seconds, status == 0 && (!done || done()));
            if (status != 0) std::printf("%s", ReadFile(err).c_str());
        });
    }

    // Whether the tree's top holds root, and a temporary file is there (or not).
    bool Holds(const std::string& root) { return ReadFile(source + "/CVS/Root") == root; }
    bool Cleaned() {
        return !std::filesystem::exists(source + "/cat000/pkg00019/.#.cvsignore.1.2");
    }

    void TimeBare(const std::string& row, unsigned delay, BareWalk walk) {
        OnFreshMount(delay, [&] {
            const auto start = Clock::now();
            walk.Walk(point);
            const double seconds = Since(start);
            Record(row, delay, seconds, walk.errors == 0 && walk.done > 0);
            if (walk.errors != 0 || walk.done == 0) {
                std::printf("  (%ld done, %ld skipped, %ld failed)\n", walk.done, walk.skipped,
                            walk.errors);
            }
        });
    }

    BareWalk RootWalk() {
        BareWalk walk;
        walk.operation = BareWalk::Operation::kChangeRoot;
        walk.currentRoot = holding;
        walk.newRoot = Other(holding);
        return walk;
    }

    bool hasFd = RunProgram({"fdfind", "--version"}) == 0;

    void RunDelay(unsigned delay) {
        TimeBare("bare walk: list, delete .#.*", delay, BareWalk{});
        RestoreTemporaries(source, shape);
        TimeProgram("zendra-cvs clean -n", delay, Program("clean", 0, {"-n", point}));
        TimeProgram("zendra-cvs clean", delay, Program("clean", 0, {point}),
                    [&] { return Cleaned(); });
        RestoreTemporaries(source, shape);
        TimeProgram("find DIR -name '.#.*'", delay, {"find", point, "-name", ".#.*"});
        // fd's parallel listing, 16 threads, every entry (hidden, ignored) looked at, where the
        // Debian package fd-find is installed.
        if (hasFd) {
            TimeProgram("fdfind -j 16 -uu '^\\.#\\.' DIR", delay,
                        {"fdfind", "-j", "16", "-uu", "^\\.#\\.", point});
        }
        TimeBare("bare walk: rewrite Roots by rename", delay, RootWalk());
        holding = Other(holding);
        const std::string to = Other(holding);
        TimeProgram("zendra-cvs set-root", delay, Program("set-root", 0, {to, point}),
                    [&] { return Holds(to); });
        holding = Other(holding);
        if (jobs == Jobs::kNone) return;
        for (int j : {1, 16}) {
            const std::string n = std::to_string(j);
            TimeProgram("zendra-cvs clean -j " + n, delay, Program("clean", j, {point}),
                        [&] { return Cleaned(); });
            RestoreTemporaries(source, shape);
            const std::string next = Other(holding);
            TimeProgram("zendra-cvs set-root -j " + n, delay, Program("set-root", j, {next, point}),
                        [&] { return Holds(next); });
            holding = Other(holding);
        }
    }

    // The bare walk each row is measured against.
    static std::string BaseOf(const std::string& row) {
        if (row.find("set-root") != std::string::npos || row.find("Roots") != std::string::npos) {
            return "bare walk: rewrite Roots by rename";
        }
        return "bare walk: list, delete .#.*";
    }

    void PrintTable() {
        std::printf("\n%-40s", "median time (s), and over its bare walk");
        for (unsigned delay : options.delays)
            std::printf(" | %7u us        ", delay);
        std::printf("\n");
        for (const std::string& row : rows) {
            std::printf("%-40s", row.c_str());
            for (unsigned delay : options.delays) {
                const auto& mine = times[row][delay];
                const auto& base = times[BaseOf(row)][delay];
                if (mine.empty() || base.empty()) {
                    std::printf(" | %18s", "-");
                    continue;
                }
                std::printf(" | %8.3f %6.2f x", Median(mine), Median(mine) / Median(base));
            }
            std::printf("\n");
        }
    }
};

// ---- system calls per Root, with strace

// The system calls that reach the file system (on NFS or SMB, a round trip each unless a cache
// answers).
const std::set<std::string> kFileCalls = {
    "access",       "chmod",      "chown",     "close",        "creat",      "faccessat",
    "faccessat2",   "fchmod",     "fchmodat",  "fchown",       "fchownat",   "fdatasync",
    "fgetxattr",    "flistxattr", "flock",     "fremovexattr", "fsetxattr",  "fstat",
    "fstatfs",      "fsync",      "ftruncate", "getdents",     "getdents64", "getxattr",
    "lchown",       "lgetxattr",  "link",      "linkat",       "listxattr",  "llistxattr",
    "lremovexattr", "lsetxattr",  "lstat",     "mkdir",        "mkdirat",    "newfstatat",
    "open",         "openat",     "openat2",   "pread64",      "preadv",     "pwrite64",
    "pwritev",      "read",       "readlink",  "readlinkat",   "readv",      "removexattr",
    "rename",       "renameat",   "renameat2", "rmdir",        "setxattr",   "stat",
    "statfs",       "statx",      "symlink",   "symlinkat",    "sync",       "sync_file_range",
    "syncfs",       "truncate",   "unlink",    "unlinkat",     "utimensat",  "write",
    "writev",       "fallocate",  "fchmodat2",
};

// The calls column of strace -c's summary, by system call.
std::map<std::string, long> ParseStraceSummary(const std::string& text) {
    std::map<std::string, long> calls;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;)
            words.push_back(word);
        // % time, seconds, usecs/call, calls, [errors,] syscall
        if (words.size() < 5 || words.back() == "total" || words.back() == "syscall") continue;
        if (!std::isdigit(static_cast<unsigned char>(words[0][0]))) continue;
        calls[words.back()] += std::atol(words[3].c_str());
    }
    return calls;
}

struct Count {
    std::map<std::string, long> small, base;
    double PerRoot(const std::string& call, double roots) const {
        const auto s = small.find(call), b = base.find(call);
        const long diff = (s != small.end() ? s->second : 0) - (b != base.end() ? b->second : 0);
        return static_cast<double>(diff) / roots;
    }
};

// Counts the system calls per Root of zendra-cvs set-root and of the bare walk rewriting the
// Roots: each run on a tree of 50 packages (151 Roots) less its run on a tree of one Root, so
// that what a run costs once (starting, loading libraries) drops out.
bool CountCalls(Bench& bench, const std::string& self) {
    if (Run({"strace", "-V"}) != 0) {
        std::printf("\nno strace: the system calls are not counted\n");
        return true;
    }
    TreeShape small;
    small.categories = 1;
    small.packagesPerCategory = 50;
    TreeShape none;
    none.categories = 0;
    const double roots = 3.0 * small.packagesPerCategory;
    Count program, bare;
    const std::string summary = bench.work + "/strace.txt";
    const std::string served = bench.work + "/requests.txt";
    // Each on a tree of its own holding the old root, made afresh. The requests delayfs served
    // go in the count as "(FUSE requests)".
    auto count = [&](const TreeShape& shape, std::vector<std::string> args) {
        std::error_code ignored;
        std::filesystem::remove_all(bench.source, ignored);
        std::filesystem::remove(served, ignored);
        MakeTree(bench.source, shape);
        std::map<std::string, long> calls;
        bench.OnFreshMount(
            0,
            [&] {
                args.insert(args.begin(), {"strace", "-c", "-f", "-o", summary});
                Run(args);
                calls = ParseStraceSummary(ReadFile(summary));
            },
            served);
        calls["(FUSE requests)"] = std::atol(ReadFile(served).c_str());
        return calls;
    };
    const std::vector<std::string> setRoot{ZENDRA_CVS_PATH, "set-root", kNewRoot, bench.point};
    const std::vector<std::string> bareWalk{self, "--bare-set-root", bench.point};
    program.small = count(small, setRoot);
    program.base = count(none, setRoot);
    bare.small = count(small, bareWalk);
    bare.base = count(none, bareWalk);
    std::error_code ignored;
    std::filesystem::remove_all(bench.source, ignored);
    if (program.small.empty() || bare.small.empty()) {
        std::printf("\nstrace gave no counts\n");
        return false;
    }
    std::printf(
        "\nsystem calls per Root file (strace -c -f, 0 us; a tree of %.0f Roots less one "
        "of 1)\n",
        roots + 1);
    std::printf("  %-22s %12s %12s\n", "call", "set-root", "bare walk");
    std::set<std::string> names;
    for (const auto* calls : {&program.small, &bare.small}) {
        for (const auto& [name, n] : *calls)
            names.insert(name);
    }
    double programFiles = 0, bareFiles = 0, programAll = 0, bareAll = 0;
    for (const std::string& name : names) {
        if (name == "(FUSE requests)") continue;
        const double p = program.PerRoot(name, roots), b = bare.PerRoot(name, roots);
        programAll += p;
        bareAll += b;
        if (kFileCalls.count(name)) {
            programFiles += p;
            bareFiles += b;
        }
        if (p >= 0.005 || b >= 0.005) {
            std::printf("  %-22s %12.2f %12.2f%s\n", name.c_str(), p, b,
                        kFileCalls.count(name) ? "" : "   (not a file-system call)");
        }
    }
    std::printf("  %-22s %12.2f %12.2f\n", "round trips (file)", programFiles, bareFiles);
    std::printf("  %-22s %12.2f %12.2f\n", "all calls", programAll, bareAll);
    const double programRequests = program.PerRoot("(FUSE requests)", roots);
    const double bareRequests = bare.PerRoot("(FUSE requests)", roots);
    std::printf("  FUSE requests per Root: set-root %.2f, bare walk %.2f: %.2f x\n",
                programRequests, bareRequests,
                bareRequests > 0 ? programRequests / bareRequests : 0.0);
    return true;
}

// The bare walk alone, old root to new, for strace: netfs_bench --bare-set-root DIR.
int BareSetRoot(const char* dir) {
    BareWalk walk;
    walk.operation = BareWalk::Operation::kChangeRoot;
    walk.currentRoot = kOldRoot + "\n";
    walk.newRoot = kNewRoot;
    walk.Walk(dir);
    return walk.errors == 0 ? 0 : 1;
}

bool ParseDelays(const std::string& text, std::vector<unsigned>& delays) {
    delays.clear();
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(item.c_str(), &end, 10);
        if (item.empty() || *end != 0 || value > 10000000) return false;
        if (std::find(delays.begin(), delays.end(), value) == delays.end()) {
            delays.push_back(static_cast<unsigned>(value));
        }
    }
    return !delays.empty();
}

constexpr char kUsage[] =
    "[--delays US,US,...] [--categories N] [--runs N] [--dir FOLDER] [--keep] [--no-strace]";

}  // namespace
}  // namespace zendra::bench

int main(int argc, char* argv[]) {
    using namespace zendra::bench;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 3 && std::strcmp(argv[1], "--bare-set-root") == 0) return BareSetRoot(argv[2]);
    Bench bench;
    Options& options = bench.options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--delays" && hasValue && ParseDelays(argv[i + 1], options.delays)) {
            ++i;
        } else if (arg == "--categories" && hasValue) {
            options.categories = PositiveNumber(argv[++i]);
        } else if (arg == "--runs" && hasValue) {
            options.runs = PositiveNumber(argv[++i]);
        } else if (arg == "--dir" && hasValue) {
            options.under = argv[++i];
        } else if (arg == "--keep") {
            options.keep = true;
        } else if (arg == "--no-strace") {
            options.strace = false;
        } else {
            std::fprintf(stderr, "usage: %s %s\n", argv[0], kUsage);
            return 2;
        }
    }
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
        std::printf("netfs_bench: /dev/fuse: %s: FUSE cannot be mounted here; skipped\n",
                    std::strerror(errno));
        return 0;
    }
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, StopOnSignal);

    bench.work = MakeWorkFolder(options.under, "zendra-netfs-bench");
    if (bench.work.empty()) return 1;
    bench.source = bench.work + "/tree";
    bench.point = bench.work + "/mnt";
    std::filesystem::create_directory(bench.point);
    int status = 0;
    try {
        // Whether FUSE can be mounted here at all: on an empty folder first.
        std::filesystem::create_directory(bench.source);
        {
            Mount probe(bench.source, bench.point, bench.work + "/delayfs.log");
            std::string error;
            if (!probe.Start(0, error)) {
                std::printf("netfs_bench: FUSE cannot be mounted here (%s); skipped\n",
                            error.c_str());
                probe.Stop();
                std::error_code ignored;
                std::filesystem::remove_all(bench.work, ignored);
                return 0;
            }
        }
        char self[PATH_MAX] = {};
        const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
        if (options.strace && length > 0 && !CountCalls(bench, self)) status = 1;

        const std::string help = bench.work + "/help.txt";
        // -j as an option of the commands, or of the program before its command.
        Run({ZENDRA_CVS_PATH, "set-root", "--help"}, help);
        if (MentionsJobs(ReadFile(help))) {
            bench.jobs = Jobs::kCommand;
        } else {
            Run({ZENDRA_CVS_PATH, "--help"}, help);
            if (MentionsJobs(ReadFile(help))) bench.jobs = Jobs::kGlobal;
        }

        bench.shape.categories = options.categories;
        std::filesystem::remove_all(bench.source);
        const long entries = MakeTree(bench.source, bench.shape);
        const int packages = bench.shape.categories * bench.shape.packagesPerCategory;
        std::printf(
            "\ntree %s: %ld entries, %d Root files, %d temporary files to delete; "
            "served by delayfs at %s\n",
            bench.source.c_str(), entries, 1 + 3 * packages, 2 * (packages / 20),
            bench.point.c_str());
        std::printf("zendra-cvs %s -j; %d run(s) of each, on a fresh mount each\n",
                    bench.jobs == Jobs::kNone ? "does not take" : "takes", options.runs);
        std::printf(
            "each delay's time in all is printed after it; 1000 us takes about five times "
            "as long as 200 us\n");
        for (unsigned delay : options.delays) {
            std::printf("\n== %u us a request\n", delay);
            const auto start = Clock::now();
            for (int r = 0; r < options.runs; ++r)
                bench.RunDelay(delay);
            std::printf("  (%u us took %.0f s in all)\n", delay, Since(start));
        }
        bench.PrintTable();
        if (bench.failures) {
            std::printf("%d runs FAILED\n", bench.failures);
            status = 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "netfs_bench: %s\n", error.what());
        status = 1;
    }
    std::error_code ignored;
    if (!options.keep) std::filesystem::remove_all(bench.work, ignored);
    return stopSignal != 0 ? 128 + stopSignal : status;
}
