// The yardstick for a run: the same walk written as plainly as it can be, with no log and no
// window: readdir, the same name tests, the same deletions, the same Root reads and the same kind
// of rewrite (a temporary file renamed over the old one).
#pragma once

#include <string>

namespace zendra::bench {

struct BareWalk {
    int operation = 1;        // 0 change the root, 1 clean
    std::string currentRoot;  // first line to match, line feed included
    std::string newRoot;      // bytes to write
    long folders = 0, done = 0, skipped = 0, errors = 0;

    void Walk(std::string& path);

private:
    void Rewrite(const std::string& path);
};

}  // namespace zendra::bench
