// On Windows, Ctrl-C and Ctrl-Break take the place of SIGINT and SIGTERM: the first asks the run
// to stop, a second ends the program at once with status 130, after removing the temporary files
// of the Root rewrites in hand. A console that closes, or a session that ends, ends it so at once.
#include "stop_signals.h"

#include <windows.h>

#include <atomic>

#include "temp_file.h"

namespace zendra::cli {
namespace {

std::atomic<bool> g_stopRequested{false};

// Runs on a thread that the system starts for each event, beside the run.
BOOL WINAPI OnConsoleControl(DWORD event) {
    const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    if (interrupt && !g_stopRequested.exchange(true)) return TRUE;
    RemoveTemporaryInHand();
    ExitProcess(130);
}

}  // namespace

void CatchStopSignals() {
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

bool StopRequested() {
    return g_stopRequested.load();
}

}  // namespace zendra::cli
