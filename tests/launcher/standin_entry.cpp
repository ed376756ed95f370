// A plug-in library for tests: exports ZendraSccProperties() and lets the
// environment decide what the call does.
//   ZENDRA_STANDIN_LOG      file that gets "enter pid=P tid=T" on entry and
//                           "leave pid=P" before returning
//   ZENDRA_STANDIN_RELEASE  file that must exist before the call returns
//   ZENDRA_STANDIN_RESULT   value returned (default 1)
// It never prints anything.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void appendLine(const char* text) {
    const char* path = std::getenv("ZENDRA_STANDIN_LOG");
    if (path == nullptr) {
        return;
    }
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) {
        return;
    }
    const ssize_t written = ::write(fd, text, std::strlen(text));
    (void)written;
    ::close(fd);
}

void waitForRelease() {
    const char* path = std::getenv("ZENDRA_STANDIN_RELEASE");
    if (path == nullptr) {
        return;
    }
    // Bounded so that a broken test cannot leave the process behind forever.
    struct stat info;
    for (int i = 0; i < 12000 && ::stat(path, &info) != 0; ++i) {
        ::usleep(10000);
    }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int ZendraSccProperties(void) {
    char line[128];
    std::snprintf(line, sizeof line, "enter pid=%ld tid=%ld\n", static_cast<long>(::getpid()),
                  static_cast<long>(::syscall(SYS_gettid)));
    appendLine(line);

    waitForRelease();

    std::snprintf(line, sizeof line, "leave pid=%ld\n", static_cast<long>(::getpid()));
    appendLine(line);
    const char* result = std::getenv("ZENDRA_STANDIN_RESULT");
    return result != nullptr ? std::atoi(result) : 1;
}
