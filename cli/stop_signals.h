// SIGINT and SIGTERM during a run: the first asks the run to stop, as the wizard's Stop button
// does; a second one ends the program at once with status 130, after removing the temporary files
// of the Root rewrites in hand, so that no Root is ever left half written and no temporary behind.
#pragma once

namespace zendra::cli {

// Catches both signals from now on.
void CatchStopSignals();

// Whether one of them has come.
bool StopRequested();

}  // namespace zendra::cli
