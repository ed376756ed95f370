// What a long run's log costs the log pane, beside a QPlainTextEdit fed the same lines the same
// way: one append per line, with a turn of the event loop every 25 ms as the wizard's walk gives
// it. Prints, per pane, the time to append, the longest append, the longest turn of the event
// loop and the longest time between two turns, resident memory, painting at the top, middle and
// end, copying everything, and a 100 KB line.
//
//   logview_bench [--lines N] [--edit-lines N] [--seconds S]
//
// The default, 200,000 lines for each pane, takes about 15 s on two cores, nearly all of it the
// QPlainTextEdit's; a pane's feed stops after --seconds (default 40) and the table says so.
// Each pane is measured in a process of its own, so that neither inherits the other's memory.
// The QPlainTextEdit is read-only, does not wrap lines and keeps no undo history: the cheapest
// setting for a log. It gets each line as a QString without its line end (appendPlainText), our
// pane gets the bytes as the run writes them.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "log_view.h"

namespace zendra::bench {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How often the wizard's walk lets the event loop turn while it appends.
constexpr auto kPumpInterval = 25ms;
constexpr int kPaintRounds = 10;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long residentBytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

long peakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss * 1024L;
}

std::string logLine(size_t i) {
    const std::string n = std::to_string(i);
    return i % 2 == 0 ? "Examining folder:\t/home/u/wc/src/module" + n + "/sub\r\n"
                      : "\tDeleted:\t/home/u/wc/src/module" + n + "/.#file.c.1." + n + "\r\n";
}

// What one pane is measured through.
struct Pane {
    QAbstractScrollArea* widget = nullptr;
    std::function<void(const std::string& line)> append;
    std::function<void()> selectAll;
    std::function<void()> copy;
};

// A freshly made pane of the given kind, the size and font of the wizard's, shown.
struct PaneHolder {
    explicit PaneHolder(bool ours) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(10);
        if (ours) {
            auto* view = new LogView;
            pane.widget = view;
            pane.append = [view](const std::string& line) { view->appendText(line); };
            pane.selectAll = [view] { view->selectAll(); };
            pane.copy = [view] { view->copy(); };
        } else {
            auto* edit = new QPlainTextEdit;
            edit->setReadOnly(true);
            edit->setLineWrapMode(QPlainTextEdit::NoWrap);
            edit->setUndoRedoEnabled(false);
            pane.widget = edit;
            pane.append = [edit](const std::string& line) {
                qsizetype size = static_cast<qsizetype>(line.size());
                if (size > 0 && line[size - 1] == '\n') --size;
                if (size > 0 && line[size - 1] == '\r') --size;
                edit->appendPlainText(QString::fromUtf8(line.data(), size));
            };
            pane.selectAll = [edit] { edit->selectAll(); };
            pane.copy = [edit] { edit->copy(); };
        }
        pane.widget->setFont(font);
        pane.widget->resize(480, 200);
        pane.widget->show();
        QCoreApplication::processEvents();
    }
    ~PaneHolder() { delete pane.widget; }
    Pane pane;
};

// The figures of one pane; plain numbers, so that the measuring process can send them whole.
struct Figures {
    double lines = 0, bytes = 0;
    bool capped = false;
    double feedS = 0, feedCpuS = 0, appendS = 0;
    double longestAppendMs = 0, longestTurnMs = 0, longestWaitMs = 0;
    double residentGrowth = 0, peakResident = 0;
    double paintEndMs = 0, jumpTopMs = 0, paintTopMs = 0, jumpMiddleMs = 0, paintMiddleMs = 0;
    double paintSelectedMs = 0;
    double copyMs = 0, pasteMs = 0, copiedChars = 0;
    double longLineStartMs = 0, longLineEndMs = 0;
};
static_assert(std::is_trivially_copyable_v<Figures>);

// Average over a few paints of the whole widget where it is scrolled to. The first paint after
// a scroll is counted alone: it lays out what comes into sight.
double paintMs(QAbstractScrollArea* widget, double* firstMs = nullptr) {
    auto start = Clock::now();
    widget->grab();
    if (firstMs) *firstMs = msSince(start);
    start = Clock::now();
    for (int i = 0; i < kPaintRounds; ++i) {
        widget->grab();
    }
    return msSince(start) / kPaintRounds;
}

Figures measure(bool ours, size_t count, double capSeconds) {
    std::vector<std::string> lines;
    lines.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        lines.push_back(logLine(i));
    }

    Figures f;
    {
        PaneHolder holder(ours);
        const Pane& pane = holder.pane;
        malloc_trim(0);
        const long residentBefore = residentBytes();
        const double cpuBefore = cpuSeconds();
        const auto start = Clock::now();
        auto nextPump = start + kPumpInterval;
        auto lastTurn = start;
        Clock::duration appendTotal{}, longestAppend{}, longestTurn{}, longestWait{};
        auto turn = [&](Clock::time_point from) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            const auto now = Clock::now();
            longestTurn = std::max(longestTurn, now - from);
            longestWait = std::max(longestWait, now - lastTurn);
            lastTurn = now;
            return now;
        };
        for (const std::string& line : lines) {
            const auto before = Clock::now();
            pane.append(line);
            auto now = Clock::now();
            appendTotal += now - before;
            longestAppend = std::max(longestAppend, now - before);
            f.bytes += static_cast<double>(line.size());
            ++f.lines;
            if (now >= nextPump) {
                now = turn(now);
                nextPump = now + kPumpInterval;
                if (capSeconds > 0 && now - start > std::chrono::duration<double>(capSeconds)) {
                    f.capped = f.lines < static_cast<double>(count);
                    break;
                }
            }
        }
        // The run ends: one turn brings the pane up to date, the next paints it.
        turn(turn(Clock::now()));
        f.feedS = std::chrono::duration<double>(Clock::now() - start).count();
        f.feedCpuS = cpuSeconds() - cpuBefore;
        f.appendS = std::chrono::duration<double>(appendTotal).count();
        f.longestAppendMs = ms(longestAppend);
        f.longestTurnMs = ms(longestTurn);
        f.longestWaitMs = ms(longestWait);
        f.residentGrowth = static_cast<double>(residentBytes() - residentBefore);
        lines = {};

        QScrollBar* vbar = pane.widget->verticalScrollBar();
        f.paintEndMs = paintMs(pane.widget);
        vbar->setValue(0);
        f.paintTopMs = paintMs(pane.widget, &f.jumpTopMs);
        vbar->setValue(vbar->maximum() / 2);
        f.paintMiddleMs = paintMs(pane.widget, &f.jumpMiddleMs);
        pane.selectAll();
        f.paintSelectedMs = paintMs(pane.widget);

        QGuiApplication::clipboard()->clear();
        auto at = Clock::now();
        pane.copy();
        f.copyMs = msSince(at);
        at = Clock::now();
        f.copiedChars = static_cast<double>(QGuiApplication::clipboard()->text().size());
        f.pasteMs = msSince(at);
        QGuiApplication::clipboard()->clear();
    }

    {
        PaneHolder holder(ours);
        std::string longLine;
        while (longLine.size() < 100000) {
            longLine += "/a/fairly/long/path/component\t";
        }
        holder.pane.append(longLine + "\r\n");
        QCoreApplication::processEvents();
        f.longLineStartMs = paintMs(holder.pane.widget);
        QScrollBar* hbar = holder.pane.widget->horizontalScrollBar();
        hbar->setValue(hbar->maximum());
        f.longLineEndMs = paintMs(holder.pane.widget);
    }
    f.peakResident = static_cast<double>(peakResidentBytes());
    return f;
}

// Measures one pane in a child process of its own and returns its figures.
bool measureApart(bool ours, size_t count, double capSeconds, int argc, char** argv, Figures* out) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        close(fds[0]);
        QApplication app(argc, argv);
        const Figures f = measure(ours, count, capSeconds);
        const bool sent = write(fds[1], &f, sizeof f) == static_cast<ssize_t>(sizeof f);
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    size_t got = 0;
    auto* bytes = reinterpret_cast<char*>(out);
    while (got < sizeof *out) {
        const ssize_t n = read(fds[0], bytes + got, sizeof *out - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return got == sizeof *out && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double mib(double bytes) {
    return bytes / (1024.0 * 1024.0);
}

// One figure for both panes, side by side, with how many times ours the other one is.
void row(const char* label, const char* unit, double ours, double edit, int decimals,
         bool ratio = true) {
    char a[32], b[32];
    std::snprintf(a, sizeof a, "%.*f %s", decimals, ours, unit);
    std::snprintf(b, sizeof b, "%.*f %s", decimals, edit, unit);
    std::printf("  %-36s %14s %16s", label, a, b);
    if (ratio && ours > 0) {
        std::printf(" %10.1f x", edit / ours);
    }
    std::printf("\n");
}

}  // namespace
}  // namespace zendra::bench

int main(int argc, char** argv) {
    using namespace zendra::bench;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    size_t lines = 200000, editLines = 0;
    double capSeconds = 40;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--lines" && value) {
            lines = std::max(1ul, std::strtoul(value, nullptr, 10));
            ++i;
        } else if (arg == "--edit-lines" && value) {
            editLines = std::max(1ul, std::strtoul(value, nullptr, 10));
            ++i;
        } else if (arg == "--seconds" && value) {
            capSeconds = std::strtod(value, nullptr);
            ++i;
        } else {
            std::fprintf(stderr,
                         "usage: %s [--lines N] [--edit-lines N] [--seconds S]\n"
                         "  --lines N       lines fed to both panes (default 200000)\n"
                         "  --edit-lines N  lines fed to the QPlainTextEdit (default: --lines)\n"
                         "  --seconds S     stop feeding a pane after S seconds, 0 for never "
                         "(default 40)\n",
                         argv[0]);
            return 2;
        }
    }
    if (editLines == 0) editLines = lines;

    std::printf("log pane bench: one append per line, a turn of the event loop every %lld ms\n",
                static_cast<long long>(kPumpInterval.count()));
    Figures ours, edit;
    std::printf("  measuring LogView, %zu lines...\n", lines);
    if (!measureApart(true, lines, capSeconds, argc, argv, &ours)) return 1;
    std::printf("  measuring QPlainTextEdit, %zu lines...\n", editLines);
    if (!measureApart(false, editLines, capSeconds, argc, argv, &edit)) return 1;

    std::printf("\n  %-36s %14s %16s %12s\n", "", "LogView", "QPlainTextEdit", "QPTE/ours");
    row("lines fed", "", ours.lines, edit.lines, 0, false);
    row("text fed", "MiB", mib(ours.bytes), mib(edit.bytes), 1, false);
    row("feed, wall time", "s", ours.feedS, edit.feedS, 2);
    row("  of which in the appends", "s", ours.appendS, edit.appendS, 2);
    row("  per line", "us", ours.feedS / ours.lines * 1e6, edit.feedS / edit.lines * 1e6, 2);
    row("feed, processor time", "s", ours.feedCpuS, edit.feedCpuS, 2);
    row("longest single append", "ms", ours.longestAppendMs, edit.longestAppendMs, 2);
    row("longest turn (repaint included)", "ms", ours.longestTurnMs, edit.longestTurnMs, 1);
    row("longest time between two turns", "ms", ours.longestWaitMs, edit.longestWaitMs, 1);
    row("resident memory growth", "MiB", mib(ours.residentGrowth), mib(edit.residentGrowth), 1);
    row("  per line", "B", ours.residentGrowth / ours.lines, edit.residentGrowth / edit.lines, 0);
    row("paint at the end", "ms", ours.paintEndMs, edit.paintEndMs, 2);
    row("scroll to the top, first paint", "ms", ours.jumpTopMs, edit.jumpTopMs, 2);
    row("paint at the top", "ms", ours.paintTopMs, edit.paintTopMs, 2);
    row("scroll to the middle, first paint", "ms", ours.jumpMiddleMs, edit.jumpMiddleMs, 2);
    row("paint in the middle", "ms", ours.paintMiddleMs, edit.paintMiddleMs, 2);
    row("paint in the middle, all selected", "ms", ours.paintSelectedMs, edit.paintSelectedMs, 2);
    row("copy all (select all, copy)", "ms", ours.copyMs, edit.copyMs, 1);
    row("paste it (clipboard text read)", "ms", ours.pasteMs, edit.pasteMs, 1, false);
    row("  characters copied", "", ours.copiedChars, edit.copiedChars, 0, false);
    row("100 KB line, paint at its start", "ms", ours.longLineStartMs, edit.longLineStartMs, 2);
    row("100 KB line, paint at its end", "ms", ours.longLineEndMs, edit.longLineEndMs, 2);
    row("peak resident, whole process", "MiB", mib(ours.peakResident), mib(edit.peakResident), 1);
    if (ours.capped || edit.capped) {
        std::printf("\n  %s stopped at the %.0f s cap: compare per line, or raise --seconds\n",
                    ours.capped && edit.capped ? "both panes"
                    : ours.capped              ? "LogView"
                                               : "QPlainTextEdit",
                    capSeconds);
    }
    return 0;
}
