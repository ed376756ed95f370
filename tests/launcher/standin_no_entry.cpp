// A plug-in library for tests that lacks ZendraSccProperties(). If the loader
// ever ran its initialiser it would create the file named by
// ZENDRA_STANDIN_MARK.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

__attribute__((constructor)) void leaveMark() {
    if (const char* path = std::getenv("ZENDRA_STANDIN_MARK")) {
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

}  // namespace

// Close to the real name, so that only the exact symbol can satisfy frontend.
extern "C" __attribute__((visibility("default"))) int ZendraSccPropertiesEx(void) {
    return 1;
}
