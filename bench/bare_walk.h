// The yardstick for a run: the same walk written as plainly as it can be, with no log and no
// window, and relative to open folders as the program's own walk is: openat and readdir, the
// same name tests, the same deletions, the same Root reads, and a rewrite either of the same kind
// (a temporary file renamed over the old one) or, for comparison, in place (truncate and write).
#pragma once

#include <string>

namespace zendra::bench {

struct BareWalk {
    enum class Operation { kChangeRoot, kClean };
    enum class Rewrite { kRename, kInPlace };

    Operation operation = Operation::kClean;
    Rewrite rewrite = Rewrite::kRename;
    std::string currentRoot;  // first line to match, line feed included
    std::string newRoot;      // bytes to write
    long folders = 0, done = 0, skipped = 0, errors = 0;

    // Walks the folder at path.
    void Walk(const std::string& path);

private:
    void WalkOpen(int dirFd);
    void RewriteRoot(int dirFd, const char* name);
};

}  // namespace zendra::bench
