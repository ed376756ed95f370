/*
 * Walks a folder tree and either deletes entries whose names begin ".#." or rewrites each CVS Root
 * whose first line equals currentRoot, tallying folders, done, skipped and errors in the public
 * fields. Walk decides once whether the repository path moves, and WalkOpen then recurses by
 * descriptor. In a change of root, a folder named cvs in any case goes to RewriteInCvsFolder
 * instead of being descended; that collects the Root and Repository names and calls RewriteRoot
 * for each Root.
 */
#include "bare_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/xattr.h>
#include <algorithm>
#include <csignal>
#include <cstring>

#include "cvsroot.h"

namespace zendra::bench {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string ProcPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// The regular file name of dirFd opened for reading through a handle that does not open it
// (left in handle, -1 on failure); -1 when it is no regular file or cannot be opened.
int OpenRegular(int dirFd, const char* name, int& handle) {
    // The O_PATH handle pins the entry, fstatat with AT_EMPTY_PATH tests that pinned file, and
    // reopening through its /proc path reads the same file.
    handle = openat(dirFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0) return -1;
    struct stat st;
    int fd = -1;
    if (fstatat(handle, "", &st, AT_EMPTY_PATH) == 0 && S_ISREG(st.st_mode))
        fd = open(ProcPath(handle).c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        close(handle);
        handle = -1;
    }
    return fd;
}

}  // namespace

void BareWalk::Walk(const std::string& path) {
    // Only currentRoot's first line is parsed, and the move flag needs both roots to parse and
    // their paths to differ.
    const auto from = ParseCvsRoot(currentRoot.substr(0, currentRoot.find('\n')));
    const auto to = ParseCvsRoot(newRoot);
    m_movesRepository = from && to && from->path != to->path;
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) WalkOpen(fd);
}

void BareWalk::WalkOpen(int dirFd) {
    ++folders;
    // On success the DIR owns dirFd and closedir releases it; on failure dirFd must be closed
    // here.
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
                if (cvs >= 0) RewriteInCvsFolder(cvs);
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

void BareWalk::RewriteInCvsFolder(int cvsFd) {
    DIR* dir = fdopendir(cvsFd);
    if (!dir) {
        close(cvsFd);
        return;
    }
    std::vector<std::string> roots;
    std::string repository;
    while (const dirent* e = readdir(dir)) {
        // Every case spelling of Root is gathered and sorted, so they are rewritten in a fixed
        // order; OpenRegular rejects any that is not a regular file.
        if (strcasecmp(e->d_name, "Root") == 0) {
            roots.emplace_back(e->d_name);
        } else if (e->d_type != DT_DIR && strcasecmp(e->d_name, "Repository") == 0 &&
                   (repository.empty() || std::strcmp(e->d_name, "Repository") == 0)) {
            repository = e->d_name;
        }
    }
    std::sort(roots.begin(), roots.end());
    for (const std::string& root : roots)
        RewriteRoot(dirfd(dir), root.c_str(), repository);
    closedir(dir);
}

void BareWalk::RewriteRoot(int dirFd, const char* name, const std::string& repository) {
    int handle = -1;
    int fd = OpenRegular(dirFd, name, handle);
    if (fd < 0) return;
    char buf[4096];
    // A single read of at most 4096 bytes; a failed or empty read gives an empty line.
    const ssize_t got = pread(fd, buf, sizeof buf, 0);
    close(fd);
    std::string line(buf, got > 0 ? static_cast<size_t>(got) : 0);
    // The first line keeps its line feed and loses a carriage return just before it, so "X\r\nY"
    // becomes "X\n"; with no line feed, the whole read is compared.
    const size_t lf = line.find('\n');
    if (lf != std::string::npos) {
        line.resize(lf + 1);
        if (lf > 0 && line[lf - 1] == '\r') line.erase(lf - 1, 1);
    }
    if (line != currentRoot) {
        close(handle);
        ++skipped;
        return;
    }
    if (m_movesRepository && !repository.empty()) {
        // Read for the path it names; those of the benches' trees are relative, and stay.
        int repositoryHandle = -1;
        const int repositoryFd = OpenRegular(dirFd, repository.c_str(), repositoryHandle);
        if (repositoryFd >= 0) {
            // What is read here is not used; only a failed read counts as an error.
            if (pread(repositoryFd, buf, sizeof buf, 0) < 0) ++errors;
            close(repositoryFd);
            close(repositoryHandle);
        }
    }
    bool ok = false;
    if (rewrite == Rewrite::kInPlace) {
        close(handle);
        fd = openat(dirFd, name, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            ok = write(fd, newRoot.data(), newRoot.size()) == static_cast<ssize_t>(newRoot.size());
            ok = close(fd) == 0 && ok;
        }
    } else {
        // For the name "Root", the temporary is ".#.Root.bench", in the same folder as the file it
        // replaces.
        const std::string temp = std::string(".#.") + name + ".bench";
        sigset_t stop, old;
        sigemptyset(&stop);
        sigaddset(&stop, SIGINT);
        sigaddset(&stop, SIGTERM);
        // SIGINT and SIGTERM are held back only while the temporary is created, and then the old
        // mask is restored.
        pthread_sigmask(SIG_BLOCK, &stop, &old);
        fd =
            openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        if (fd >= 0) {
            struct stat st;
            ok = fstatat(fd, "", &st, AT_EMPTY_PATH) == 0;
            ok =
                write(fd, newRoot.data(), newRoot.size()) == static_cast<ssize_t>(newRoot.size()) &&
                ok;
            // The old file's extended attributes, none in the benches' trees, beside the new's.
            ok = listxattr(ProcPath(handle).c_str(), nullptr, 0) >= 0 && ok;
            ok = flistxattr(fd, nullptr, 0) >= 0 && ok;
            close(handle);
            ok = close(fd) == 0 && ok;
            // The rename runs only when every earlier step succeeded; otherwise the ".#."
            // temporary stays in the folder.
            ok = ok && renameat(dirFd, temp.c_str(), dirFd, name) == 0;
        } else {
            close(handle);
        }
    }
    if (ok) {
        ++done;
    } else {
        ++errors;
    }
}

}  // namespace zendra::bench
