// Linked into frontend_probe, an otherwise identical build of frontend: its
// static initialiser creates the file named by ZENDRA_PROBE_MARK, so a test
// can tell whether any of the program's own code ran.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

struct ProbeMark {
    ProbeMark() {
        if (const char* path = std::getenv("ZENDRA_PROBE_MARK")) {
            const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
};

const ProbeMark probeMark;

}  // namespace
