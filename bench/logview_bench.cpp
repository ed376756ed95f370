// What a long run's log costs the log pane: appending 500,000 lines one call each, painting at
// the top, middle and end, copying everything, and a 100 KB line.
//
// Build and run by hand (not part of the CMake build):
//   /usr/lib/qt6/libexec/moc wizard/log_view.h -o /tmp/moc_log_view.cpp
//   g++ -std=c++20 -O2 -fPIC -Iwizard $(pkg-config --cflags Qt6Widgets) -o /tmp/logview_bench
//       bench/logview_bench.cpp wizard/log_view.cpp /tmp/moc_log_view.cpp
//       $(pkg-config --libs Qt6Widgets)      (one line)
//   QT_QPA_PLATFORM=offscreen /tmp/logview_bench [lines]
#include "log_view.h"

#include <QApplication>
#include <QScrollBar>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string logLine(size_t i) {
    const std::string n = std::to_string(i);
    return i % 2 == 0 ? "Examining folder:\t/home/u/wc/src/module" + n + "/sub\r\n"
                      : "\tDeleted:\t/home/u/wc/src/module" + n + "/.#file.c.1." + n + "\r\n";
}

// Average over a few paints of the whole widget at the current scroll position.
double paintMs(zendra::LogView& view) {
    constexpr int kRounds = 20;
    const auto start = Clock::now();
    for (int i = 0; i < kRounds; ++i) {
        view.grab();
    }
    return msSince(start) / kRounds;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 500000;

    std::vector<std::string> lines;
    lines.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        lines.push_back(logLine(i));
    }

    zendra::LogView view;
    view.resize(480, 200);
    view.show();
    app.processEvents();

    auto start = Clock::now();
    for (const std::string& line : lines) {
        view.appendText(line);
    }
    const double appendMs = msSince(start);
    start = Clock::now();
    app.processEvents();
    const double firstPaintMs = msSince(start);

    const double textMb = view.text().size() / 1e6;
    std::printf("%zu lines, %.1f MB of text\n", view.lineCount(), textMb);
    std::printf("append: %.1f ms total, %.0f ns/line, %.1f ns/byte\n", appendMs,
                appendMs * 1e6 / count, appendMs * 1e6 / view.text().size());
    std::printf("memory: %.1f MB (%.3fx the text)\n", view.memoryBytes() / 1e6,
                double(view.memoryBytes()) / view.text().size());
    std::printf("events after the appends: %.2f ms\n", firstPaintMs);

    std::printf("paint at end: %.2f ms\n", paintMs(view));
    view.verticalScrollBar()->setValue(0);
    std::printf("paint at top: %.2f ms\n", paintMs(view));
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    view.selectAll();
    std::printf("paint in the middle, all selected: %.2f ms\n", paintMs(view));

    start = Clock::now();
    const QString all = view.selectedText();
    std::printf("selectedText of everything: %.1f ms (%lld chars)\n", msSince(start),
                static_cast<long long>(all.size()));

    zendra::LogView longView;
    longView.resize(480, 200);
    longView.show();
    std::string longLine;
    while (longLine.size() < 100000) {
        longLine += "/a/fairly/long/path/component\t";
    }
    longView.appendText(longLine + "\r\n");
    std::printf("100 KB line, paint at its start: %.2f ms\n", paintMs(longView));
    QScrollBar* hbar = longView.horizontalScrollBar();
    hbar->setValue(hbar->maximum());
    std::printf("100 KB line, paint at its end: %.2f ms\n", paintMs(longView));
    return 0;
}
