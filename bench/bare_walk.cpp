#include "bare_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace zendra::bench {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

void BareWalk::Walk(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) WalkOpen(fd);
}

void BareWalk::WalkOpen(int dirFd) {
    ++folders;
    DIR* dir = fdopendir(dirFd);
    if (!dir) {
        close(dirFd);
        return;
    }
    while (const dirent* e = readdir(dir)) {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        if (e->d_type == DT_DIR) {
            if (operation == Operation::kChangeRoot && strcasecmp(name, "cvs") == 0) {
                const int cvs = openat(dirFd, name, kFolderFlags);
                if (cvs >= 0) {
                    RewriteRoot(cvs, "Root");
                    close(cvs);
                }
            } else {
                const int sub = openat(dirFd, name, kFolderFlags);
                if (sub >= 0) WalkOpen(sub);
            }
        } else if (operation == Operation::kClean && std::strncmp(name, ".#.", 3) == 0) {
            if (unlinkat(dirFd, name, 0) == 0) {
                ++done;
            } else {
                ++errors;
            }
        }
    }
    closedir(dir);
}

void BareWalk::RewriteRoot(int dirFd, const char* name) {
    int fd = openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    char buf[4096];
    const ssize_t got = read(fd, buf, sizeof buf);
    close(fd);
    std::string line(buf, got > 0 ? static_cast<size_t>(got) : 0);
    const size_t lf = line.find('\n');
    if (lf != std::string::npos) {
        line.resize(lf + 1);
        if (lf > 0 && line[lf - 1] == '\r') line.erase(lf - 1, 1);
    }
    if (line != currentRoot) {
        ++skipped;
        return;
    }
    bool ok = false;
    if (rewrite == Rewrite::kInPlace) {
        fd = openat(dirFd, name, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            ok = write(fd, newRoot.data(), newRoot.size()) == static_cast<ssize_t>(newRoot.size());
            ok = close(fd) == 0 && ok;
        }
    } else {
        const std::string temp = std::string(".#.") + name + ".bench";
        fd = openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ok = write(fd, newRoot.data(), newRoot.size()) == static_cast<ssize_t>(newRoot.size());
            ok = fchmod(fd, 0644) == 0 && ok;
            ok = close(fd) == 0 && ok;
            ok = ok && renameat(dirFd, temp.c_str(), dirFd, name) == 0;
        }
    }
    if (ok) {
        ++done;
    } else {
        ++errors;
    }
}

}  // namespace zendra::bench
