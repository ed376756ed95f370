#include "stop_signals.h"

#include <unistd.h>

#include <csignal>

#include "temp_file.h"

namespace zendra::cli {
namespace {

volatile sig_atomic_t g_stopRequested = 0;

void OnStopSignal(int) {
    if (g_stopRequested) {
        RemoveTemporaryInHand();
        _exit(130);
    }
    g_stopRequested = 1;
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
    return g_stopRequested != 0;
}

}  // namespace zendra::cli
