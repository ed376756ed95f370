// Runs both operations of the wizard end to end on a synthetic working copy, through the real
// dialog on the offscreen platform, and prints what they cost beside a bare walk and find(1).
//
//   wizard_bench [--scale N] [--categories N] [--runs N] [--depth N] [--jobs N]
//                [--dir FOLDER | --on-disk] [--keep]
//
// The reference tree has 100 categories of 200 packages (about 420,000 entries); --scale 10 makes
// it ten times larger. The tree is made in a new folder under /dev/shm when that exists, so that
// the figures show what the program costs rather than what the disk does; --dir puts it under
// another folder, --on-disk under /var/tmp. The change of root is timed three ways over the same
// rewrites: the bare walk replacing each Root by rename, the bare walk writing in place, and the
// wizard, whose own figure includes making its changes durable at the end (reported apart).
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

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
#include "engine.h"
#include "log_view.h"
#include "synthetic_tree.h"
#include "timing_disk.h"
#include "tools_dlg.h"

extern char** environ;

namespace zendra::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Processor time of this process, user and system, in seconds.
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return CpuSeconds(usage);
}

// Processor time that work takes: steadier than the clock on a shared machine.
double CpuOf(const std::function<void()>& work, double* wall = nullptr) {
    const double cpu = ProcessCpuSeconds();
    const auto start = Clock::now();
    work();
    if (wall) *wall = std::chrono::duration<double>(Clock::now() - start).count();
    return ProcessCpuSeconds() - cpu;
}

double Seconds(const std::function<void()>& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Mib(double bytes) {
    return bytes / (1024.0 * 1024.0);
}

long CurrentRssBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

long PeakRssBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss * 1024L;
}

size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

double TimeFind(const std::string& dir) {
    return Seconds([&] {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {"find", dir.c_str(), "-name", ".#.*", nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "find", &actions, nullptr, const_cast<char**>(argv), environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
        }
        posix_spawn_file_actions_destroy(&actions);
    });
}

// Counts how long the event loop went without a turn: a fine timer notes every turn it gets.
class TurnMeter {
public:
    TurnMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            if (now - m_last > m_longest) m_longestAt = m_last - m_start;
            m_longest = std::max(m_longest, now - m_last);
            m_intervals.push_back(now - m_last);
            m_last = now;
            ++m_turns;
        });
    }
    void Start() {
        m_last = m_start = Clock::now();
        m_longest = {};
        m_turns = 0;
        m_intervals.clear();
        m_timer.start();
    }
    void Stop() {
        const auto now = Clock::now();
        if (now - m_last > m_longest) m_longestAt = m_last - m_start;
        m_longest = std::max(m_longest, now - m_last);
        m_timer.stop();
    }
    double LongestMs() const {
        return std::chrono::duration<double, std::milli>(m_longest).count();
    }
    long Turns() const { return m_turns; }
    // How many intervals between two turns were longer than limit.
    long LongerThan(std::chrono::milliseconds limit) const {
        return std::count_if(m_intervals.begin(), m_intervals.end(),
                             [&](Clock::duration d) { return d > limit; });
    }
    double LongestAtMs() const {
        return std::chrono::duration<double, std::milli>(m_longestAt).count();
    }

private:
    QTimer m_timer;
    Clock::time_point m_last, m_start;
    Clock::duration m_longestAt{};
    std::vector<Clock::duration> m_intervals;
    Clock::duration m_longest{};
    long m_turns = 0;
};

struct DialogRun {
    double seconds = 0;
    double cpu = 0;
    double longestTurnMs = 0;
    long slowTurns = 0;
    long turns = 0;
    size_t logBytes = 0;
    size_t logLines = 0;
    size_t logMemory = 0;
    long rssGrowth = 0;
    int done = 0, skipped = 0, errors = 0;
    bool summaryOk = false;
    double syncSeconds = 0;  // making the changes durable, at the end of a change of root
};

// The edit of the page on show that takes what is typed: the folder, or the new root.
QLineEdit* InputEdit(CToolsDlg& dlg) {
    for (auto* edit : dlg.findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) {
        if (!edit->isReadOnly()) return edit;
    }
    return nullptr;
}

// The requests in flight the wizard's runs keep: its own default unless --jobs says otherwise.
int g_jobs = zendra::kDefaultJobs;

// Drives the wizard as a user would: operation, folder, "Next >>" (and the new root), and times
// the click that runs the operation.
DialogRun RunDialog(zendra::Operation operation, const std::string& dir,
                    const std::string& newRoot) {
    DialogRun run;
    TimingDisk disk;
    CToolsDlg dlg(nullptr, &disk);
    dlg.Core().SetJobs(g_jobs);
    dlg.Create();
    dlg.show();
    QCoreApplication::processEvents();
    auto* next = dlg.findChild<QPushButton*>(QStringLiteral("ctl%1").arg(zendra::kIdNext));
    dlg.findChild<QComboBox*>(QStringLiteral("ctl%1").arg(zendra::kIdOperationCombo))
        ->setCurrentIndex(static_cast<int>(operation));
    InputEdit(dlg)->setText(QFile::decodeName(QByteArray::fromStdString(dir)));
    if (operation == zendra::Operation::kChangeRoot) {
        next->click();
        InputEdit(dlg)->setText(QString::fromStdString(newRoot));
    }
    TurnMeter meter;
    const long rssBefore = CurrentRssBytes();
    meter.Start();
    // The run goes on its own thread: the click returns at once, and the window's events are
    // handled until the run has ended.
    run.cpu = CpuOf(
        [&] {
            next->click();
            while (dlg.Core().IsScanning())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        },
        &run.seconds);
    meter.Stop();
    run.rssGrowth = CurrentRssBytes() - rssBefore;
    run.longestTurnMs = meter.LongestMs();
    run.turns = meter.Turns();
    run.slowTurns = meter.LongerThan(std::chrono::milliseconds(50));
    if (getenv("ZENDRA_BENCH_TRACE")) {
        std::printf("  [run %.3f s: longest gap %.1f ms starting at %.1f ms]\n", run.seconds,
                    run.longestTurnMs, meter.LongestAtMs());
    }
    const LogView* pane = dlg.findChild<LogView*>(QString(), Qt::FindDirectChildrenOnly);
    const std::string_view log = pane->text();
    run.logBytes = log.size();
    run.logLines = static_cast<size_t>(std::count(log.begin(), log.end(), '\n')) + 1;
    run.logMemory = pane->memoryBytes();
    run.done = dlg.Core().Result().done;
    run.skipped = dlg.Core().Result().skipped;
    run.errors = dlg.Core().Result().errors;
    run.summaryOk = log.find("\r\nFinished.\r\n") != std::string::npos;
    run.syncSeconds = disk.TakeSyncSeconds();
    dlg.hide();
    return run;
}

// The engine alone, its log thrown away, to see what the walk itself holds in memory.
class QuietCore : public zendra::Observer {
public:
    void OnFolder(std::string_view) override {}
    void OnVerdict(zendra::Verdict, std::string_view, const std::error_code&) override {}
    bool ShouldStop() override {
        const auto now = Clock::now();
        if (m_calls++ > 0) m_longestGap = std::max(m_longestGap, now - m_lastPump);
        m_lastPump = now;
        if ((m_calls & 255) == 0) m_peak = std::max(m_peak, HeapInUse());
        return false;
    }
    double LongestGapMs() const {
        return std::chrono::duration<double, std::milli>(m_longestGap).count();
    }
    size_t Walk(zendra::Operation operation, const std::string& dir, const std::string& current) {
        const size_t base = HeapInUse();
        m_peak = base;
        m_calls = 0;
        m_longestGap = {};
        m_engine.Run({operation, dir, current, current}, *this);
        return m_peak > base ? m_peak - base : 0;
    }

private:
    zendra::Engine m_engine;
    long m_calls = 0;
    size_t m_peak = 0;
    Clock::time_point m_lastPump;
    Clock::duration m_longestGap{};
};

void Report(const char* title, const std::vector<double>& find, const std::vector<double>& bare,
            const std::vector<double>& bareCpu, const std::vector<DialogRun>& dialog, long entries,
            double walkAloneGapMs) {
    std::vector<double> times, turns, cpu;
    long slow = 0, allTurns = 0;
    for (const DialogRun& r : dialog) {
        times.push_back(r.seconds);
        cpu.push_back(r.cpu);
        turns.push_back(r.longestTurnMs);
        slow += r.slowTurns;
        allTurns += r.turns;
    }
    const double d = Median(times), b = Median(bare), f = Median(find);
    const double dMin = Least(times), bMin = Least(bare), fMin = Least(find);
    const DialogRun& last = dialog.back();
    std::printf("\n== %s (%zu runs: median, and best in brackets)\n", title, dialog.size());
    std::printf("  find -name '.#.*'         %7.3f s (%.3f)\n", f, fMin);
    std::printf("  bare walk                 %7.3f s (%.3f)   %.2f x find\n", b, bMin, b / f);
    std::printf(
        "  wizard run                %7.3f s (%.3f)   %.2f x bare walk (%.2f), %.2f x find\n", d,
        dMin, d / b, dMin / bMin, d / f);
    std::printf(
        "  processor time            bare walk %.3f s, wizard run %.3f s: %.2f x (medians)\n",
        Median(bareCpu), Median(cpu), Median(cpu) / Median(bareCpu));
    std::printf("  per entry                 %7.3f us\n", d / static_cast<double>(entries) * 1e6);
    std::printf("  counters                  done %d, skipped %d, errors %d; summary %s\n",
                last.done, last.skipped, last.errors, last.summaryOk ? "written" : "MISSING");
    std::printf("  log                       %zu lines, %.1f MiB text\n", last.logLines,
                Mib(static_cast<double>(last.logBytes)));
    std::printf("  log pane memory           %.1f MiB = %.2f x its text, %.1f bytes a line\n",
                Mib(static_cast<double>(last.logMemory)),
                static_cast<double>(last.logMemory) / static_cast<double>(last.logBytes),
                static_cast<double>(last.logMemory) / static_cast<double>(last.logLines));
    std::printf("  resident memory growth    %.1f MiB over the last run (%.1f bytes a log line)\n",
                Mib(static_cast<double>(last.rssGrowth)),
                static_cast<double>(last.rssGrowth) / static_cast<double>(last.logLines));
    std::printf(
        "  event loop                %ld of %ld intervals between turns over 50 ms; longest %.1f "
        "ms "
        "(median over runs %.1f ms)\n",
        slow, allTurns, *std::max_element(turns.begin(), turns.end()), Median(turns));
    std::printf("  the walk alone, no window: longest %.1f ms between two entries\n",
                walkAloneGapMs);
    std::printf(
        "  targets: <= 1.1 x bare walk: %s (processor time: %s); turn every <= 50 ms: %s; "
        "pane <= 4 x text: %s\n",
        d / b <= 1.1 ? "met" : "MISSED", Median(cpu) / Median(bareCpu) <= 1.1 ? "met" : "MISSED",
        Median(turns) <= 50 ? "met" : "MISSED (see the walk alone)",
        last.logMemory <= 4 * last.logBytes ? "met" : "MISSED");
}

}  // namespace
}  // namespace zendra::bench

int main(int argc, char* argv[]) {
    using namespace zendra::bench;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // figures show as they come, also into a file

    RunOptions options;
    int depth = 2000, categories = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options.ParseOption(argc, argv, i)) continue;
        if (arg == "--categories" && i + 1 < argc) {
            categories = PositiveNumber(argv[++i]);
        } else if (arg == "--depth" && i + 1 < argc) {
            depth = PositiveNumber(argv[++i]);
        } else if (arg == "--jobs" && i + 1 < argc) {
            g_jobs = PositiveNumber(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s %s [--categories N] [--depth N] [--jobs N]\n", argv[0],
                         RunOptions::kUsage);
            return 2;
        }
    }
    const int scale = options.scale, runs = options.runs;
    // A folder of its own, which is all that goes at the end.
    const std::string work = MakeWorkFolder(options.under, "zendra-bench");
    if (work.empty()) return 1;
    const std::string tree = work + "/ports", deep = work + "/deep";
    TreeShape shape;
    shape.categories = (categories ? categories : shape.categories) * scale;

    long entries = 0;
    const double made = Seconds([&] { entries = MakeTree(tree, shape); });
    std::printf("tree %s: %ld entries (%d packages) made in %.1f s\n", tree.c_str(), entries,
                shape.categories * shape.packagesPerCategory, made);
    TimeFind(tree);  // warm the caches for everyone alike

    // Cleaning.
    std::vector<double> find, bare, bareCpu;
    std::vector<DialogRun> dialog;
    for (int r = 0; r < runs; ++r) {
        find.push_back(TimeFind(tree));
        BareWalk walk;
        double wall = 0;
        sync();
        bareCpu.push_back(CpuOf([&] { walk.Walk(tree); }, &wall));
        bare.push_back(wall);
        RestoreTemporaries(tree, shape);
        sync();
        dialog.push_back(RunDialog(zendra::Operation::kCleanTemporaries, tree, std::string()));
        RestoreTemporaries(tree, shape);
    }
    QuietCore alone;
    alone.Walk(zendra::Operation::kCleanTemporaries, tree, std::string());
    RestoreTemporaries(tree, shape);
    Report("clean unnecessary temporary files", find, bare, bareCpu, dialog, entries,
           alone.LongestGapMs());

    // Changing the root, back and forth: the bare walk one way, the wizard the other.
    find.clear();
    bare.clear();
    bareCpu.clear();
    dialog.clear();
    std::vector<double> inPlace, inPlaceCpu, durable;
    std::string holding = kOldRoot + "\n";
    auto other = [](const std::string& root) {
        return root.rfind(kOldRoot, 0) == 0 ? kNewRoot : kOldRoot;
    };
    for (int r = 0; r < runs; ++r) {
        find.push_back(TimeFind(tree));
        // The same rewrites three times: the bare walk by rename, in place, then the wizard.
        for (BareWalk::Rewrite kind : {BareWalk::Rewrite::kRename, BareWalk::Rewrite::kInPlace}) {
            BareWalk walk;
            walk.operation = BareWalk::Operation::kChangeRoot;
            walk.rewrite = kind;
            walk.currentRoot = holding;
            walk.newRoot = other(holding);
            double wall = 0;
            sync();
            const double cpu = CpuOf([&] { walk.Walk(tree); }, &wall);
            (kind == BareWalk::Rewrite::kRename ? bare : inPlace).push_back(wall);
            (kind == BareWalk::Rewrite::kRename ? bareCpu : inPlaceCpu).push_back(cpu);
            holding = walk.newRoot;
        }
        sync();
        dialog.push_back(RunDialog(zendra::Operation::kChangeRoot, tree, other(holding)));
        durable.push_back(dialog.back().syncSeconds);
        holding = other(holding);
    }
    alone.Walk(zendra::Operation::kChangeRoot, tree,
               "no such root\n");  // reads every Root file, rewrites none
    Report("change CVSROOT", find, bare, bareCpu, dialog, entries, alone.LongestGapMs());
    std::vector<double> dialogTimes;
    dialogTimes.reserve(dialog.size());
    for (const DialogRun& run : dialog)
        dialogTimes.push_back(run.seconds);
    std::printf(
        "  bare walk writing in place %7.3f s (%.3f); wizard run %.2f x of it (best %.2f)\n",
        Median(inPlace), Least(inPlace), Median(dialogTimes) / Median(inPlace),
        Least(dialogTimes) / Least(inPlace));
    std::printf("  making it durable (syncfs) %7.3f s median (%.3f .. %.3f) of the wizard run\n",
                Median(durable), Least(durable), *std::max_element(durable.begin(), durable.end()));

    // What the walk itself holds: on the wide tree and on a deep one.
    const long deepEntries = MakeDeepTree(deep, depth);
    QuietCore quiet;
    const size_t wide = quiet.Walk(zendra::Operation::kCleanTemporaries, tree, std::string());
    const size_t tall = quiet.Walk(zendra::Operation::kCleanTemporaries, deep, std::string());
    std::printf("\n== memory of the walk itself (log thrown away)\n");
    std::printf("  %ld entries, depth 5      peak heap growth %8.1f KiB\n", entries,
                static_cast<double>(wide) / 1024.0);
    std::printf("  %ld entries, depth %d   peak heap growth %8.1f KiB (%.1f KiB a level)\n",
                deepEntries, depth, static_cast<double>(tall) / 1024.0,
                static_cast<double>(tall) / 1024.0 / depth);
    std::printf("  peak resident memory of the whole bench %.1f MiB\n",
                Mib(static_cast<double>(PeakRssBytes())));

    if (!options.keep) std::filesystem::remove_all(work);
    return 0;
}
