// What zendra-cvs does once its command line is read: the folders and root taken and checked as
// the wizard takes and checks them, then one run of the engine a folder, their verdicts printed
// one line a file (or one JSON object a file), the wizard's log written where asked, progress
// shown on a terminal; or the roots a tree holds, counted.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "job.h"

namespace zendra::cli {

enum class Command { kRoot, kSetRoot, kClean, kRoots };

struct Options {
    Command command = Command::kClean;
    std::vector<std::string> folders;  // DIR..., as given (one for root)
    std::string newRoot;               // NEWROOT of set-root, as given
    std::vector<std::string> from;     // --from OLD, each time it is given
    bool json = false;                 // --json: JSON Lines on standard output
    bool dryRun = false;               // -n
    bool quiet = false;                // -q: the errors only
    bool verbose = false;              // -v: the skipped Root files too
    std::optional<std::string> log;    // --log FILE
    int jobs = kDefaultJobs;           // -j N: requests in flight
    bool mergeBackups = false;         // clean --merge-backups
};

// Exit statuses.
inline constexpr int kExitSuccess = 0;    // every file acted on succeeded
inline constexpr int kExitFailed = 1;     // some file (or the log) could not be written
inline constexpr int kExitUsage = 2;      // a bad command line, or a folder or root refused
inline constexpr int kExitStopped = 130;  // stopped by SIGINT or SIGTERM

// Runs the command; its exit status.
int RunCommand(const Options& options);

}  // namespace zendra::cli
