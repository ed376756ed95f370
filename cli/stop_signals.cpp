#include "stop_signals.h"

#include <unistd.h>

#include <atomic>
#include <csignal>

#include "temp_file.h"

namespace zendra::cli {
namespace {

// Set by the handler on whichever thread the signal lands, read by the thread that runs the job:
// an atomic, which a handler may use where it is free of locks.
std::atomic<int> g_stopRequested{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnStopSignal(int) {
    if (g_stopRequested.exchange(1) != 0) {
        RemoveTemporaryInHand();
        _exit(130);
    }
}

}  // namespace

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Neither handler runs inside the other: the second signal waits for the first to be noted.
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool StopRequested() {
    return g_stopRequested.load() != 0;
}

}  // namespace zendra::cli
