// What zendra-cvs does once its command line is read: the folder and root taken and checked as
// the wizard takes and checks them, then one run of the engine, its verdicts printed one line a
// file, the wizard's log written where asked, progress shown on a terminal.
#pragma once

#include <optional>
#include <string>

#include "job.h"

namespace zendra::cli {

enum class Command { kRoot, kSetRoot, kClean };

struct Options {
    Command command = Command::kClean;
    std::string folder;               // DIR, as given
    std::string newRoot;              // NEWROOT of set-root, as given
    std::optional<std::string> from;  // --from OLD
    bool dryRun = false;              // -n
    bool quiet = false;               // -q: the errors only
    bool verbose = false;             // -v: the skipped Root files too
    std::optional<std::string> log;   // --log FILE
    int jobs = kDefaultJobs;          // -j N: requests in flight
    bool mergeBackups = false;        // clean --merge-backups
};

// Exit statuses.
inline constexpr int kExitSuccess = 0;    // every file acted on succeeded
inline constexpr int kExitFailed = 1;     // some file (or the log) could not be written
inline constexpr int kExitUsage = 2;      // a bad command line, or a folder or root refused
inline constexpr int kExitStopped = 130;  // stopped by SIGINT or SIGTERM

// Runs the command; its exit status.
int RunCommand(const Options& options);

}  // namespace zendra::cli
