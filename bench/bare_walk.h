// The yardstick for a run: the same walk written as plainly as it can be, with no log and no
// window, and relative to open folders as the program's own walk is, taking the same steps on
// the file system, so that a run over it shows what the program itself costs: openat and
// readdir, the same name tests, the same deletions; for a change of root every CVS folder listed
// for each spelling of its Root and its Repository, each Root held by a handle that does not open
// it, its type learnt, then read through the handle, the Repository read as well where the
// repository's path moves, and the rewrite either of the same kind (a temporary file made with
// the stop signals held back, its extended attributes matched, renamed over the old one) or, for
// comparison, in place (truncate and write).
#pragma once

#include <string>
#include <vector>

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
    void RewriteInCvsFolder(int cvsFd);
    void RewriteRoot(int dirFd, const char* name, const std::string& repository);

    bool m_movesRepository = false;  // the two roots' paths differ
};

}  // namespace zendra::bench
