/*
 * Installs a Qt message handler for a GUI program's start, with all state kept in one process-wide
 * Start record under a mutex. InstallStartHandler stores the program name, the advice and the hold
 * mode, and keeps the handler it replaces. Handle drops the XDG_RUNTIME_DIR notice and remembers
 * the first qt.qpa.* message. It turns Qt's fatal "no platform plugin" message into a single
 * NoDisplayLine and exit status 1, and while holding it queues the other non-fatal messages.
 * StartedUp stops holding and replays that queue to the previous handler.
 */
#include "gui_start.h"

#include <QByteArray>
#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace zendra {
namespace {

// A message held back, with what its context pointed to.
struct Held {
    QtMsgType type;
    // The strings are copied because the context's pointers need not outlive the handler call.
    std::string file, function, category;
    int line;
    QString text;
};

struct Start {
    std::mutex mutex;
    std::string program, advice;
    bool holding = false;
    std::vector<Held> held;
    std::string platformComplaint;  // the first thing a platform said of itself
    QtMessageHandler previous = nullptr;
};

Start& TheStart() {
    static Start start;
    return start;
}

std::string Environment(const char* name) {
    return qEnvironmentVariable(name).toStdString();
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    Start& start = TheStart();
    // The lock guards the shared record; it is released before forwarding so that a previous
    // handler that logs again through Qt does not block on this non-recursive mutex.
    std::unique_lock lock(start.mutex);
    if (text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
    const std::string_view category = context.category ? context.category : "";
    // Only the first non-fatal qt.qpa.* message is kept, so that later messages cannot replace the
    // platform's own reason in the final line.
    if (category.starts_with("qt.qpa.") && type != QtFatalMsg && start.platformComplaint.empty())
        start.platformComplaint = text.toStdString();
    if (type == QtFatalMsg && text.contains(QLatin1String("no Qt platform plugin could be"))) {
        const std::string why = start.platformComplaint.empty()
                                    ? std::string("no platform of Qt could start")
                                    : start.platformComplaint;
        const std::string line = NoDisplayLine(start.program, why, start.advice);
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        // _Exit skips atexit handlers and Qt's abort and does not flush streams, which is why
        // stderr was flushed just above.
        std::_Exit(1);
    }
    // Fatal messages are never held and always reach the previous handler.
    if (start.holding && type != QtFatalMsg) {
        start.held.push_back({type, context.file ? context.file : "",
                              context.function ? context.function : "", std::string(category),
                              context.line, text});
        return;
    }
    const QtMessageHandler previous = start.previous;
    lock.unlock();
    previous(type, context, text);
}

}  // namespace

std::string MissingDisplay(std::string_view platform, bool displayOption) {
    const bool x11 = displayOption || !Environment("DISPLAY").empty();
    const bool wayland = !Environment("WAYLAND_DISPLAY").empty();
    std::string names = platform.empty() ? Environment("QT_QPA_PLATFORM") : std::string(platform);
    if (names.empty()) return x11 || wayland ? "" : "DISPLAY and WAYLAND_DISPLAY are not set";
    // A list ("wayland;xcb") is tried in its order; a name may carry options ("xcb:opt=1"). Only
    // xcb is sure to need what is missing here.
    for (size_t at = 0; at <= names.size();) {
        size_t end = names.find(';', at);
        if (end == std::string::npos) end = names.size();
        // min keeps a colon that belongs to a later entry from cutting this one; empty entries
        // such as the one left by a trailing ";" give an empty name and are passed over.
        const std::string name = names.substr(at, std::min(names.find(':', at), end) - at);
        if (!name.empty() && (name != "xcb" || x11)) return "";
        at = end + 1;
    }
    return "DISPLAY is not set";
}

std::string NoDisplayLine(std::string_view program, std::string_view why, std::string_view advice) {
    std::string line(program);
    line += ": there is no graphical display (";
    line += why;
    line += "); ";
    line += advice;
    line += ".\n";
    return line;
}

void InstallStartHandler(std::string_view program, std::string_view advice, bool hold) {
    Start& start = TheStart();
    const std::lock_guard lock(start.mutex);
    start.program = program;
    start.advice = advice;
    start.holding = hold;
    // previous is set under the lock that Handle also takes, so Handle never reads it half-set.
    start.previous = qInstallMessageHandler(Handle);
}

void StartedUp() {
    Start& start = TheStart();
    std::vector<Held> held;
    {
        const std::lock_guard lock(start.mutex);
        start.holding = false;
        // The swap empties start.held under the lock. The replay then runs unlocked, so messages
        // logged meanwhile pass straight through Handle instead of into the vector being replayed.
        held.swap(start.held);
    }
    for (const Held& message : held) {
        // The context points into the copied strings, which live in held until the loop ends.
        const QMessageLogContext context(message.file.c_str(), message.line,
                                         message.function.c_str(), message.category.c_str());
        start.previous(message.type, context, message.text);
    }
}

}  // namespace zendra
