// POSIX implementation of the file-system layer: every action relative to an open folder. The
// disk itself, and the helpers its parts share.
#include "posix_disk.h"

#include <sys/resource.h>
#include <sys/statvfs.h>

namespace zendra {
namespace posix {

std::error_code Errno(int error) {
    return {error, std::system_category()};
}

// EROFS when fd lies on a file system, or a mount of it, that is read-only.
std::error_code ReadOnlyFileSystem(int fd) {
    struct statvfs vfs;
    if (fstatvfs(fd, &vfs) == 0 && (vfs.f_flag & ST_RDONLY)) return Errno(EROFS);
    return {};
}

bool IsShortage(int error) {
    return error == EMFILE || error == ENFILE;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Why an entry of status st, not followed if a link, is not to be opened as a file: none for a
// regular file.
std::error_code RegularFileOnly(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return MakeError(DiskError::kIsLink);
    if (!S_ISREG(st.st_mode)) return MakeError(DiskError::kNotRegularFile);
    return {};
}

// The path through which the process reaches what its descriptor fd refers to.
std::string ProcPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// Whether descriptors can be reopened by their path in /proc, checked once.
bool ProcFdMounted() {
    static const bool mounted = [] {
        struct stat st;
        return stat("/proc/self/fd", &st) == 0 && S_ISDIR(st.st_mode);
    }();
    return mounted;
}

// A walk holds a descriptor for each level of depth: let it use all the process may have.
void RaiseDescriptorLimit() {
    static const bool raised = [] {
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
            limit.rlim_cur = limit.rlim_max;
            setrlimit(RLIMIT_NOFILE, &limit);
        }
        return true;
    }();
    (void)raised;
}

std::unique_ptr<Folder> PosixDisk::OpenFolder(const std::string& path, std::error_code& error) {
    const char* name = path.empty() ? "/" : path.c_str();
    const int fd =
        Retry(nullptr, [&] { return open(name, O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC); });
    if (fd < 0) {
        error = Errno(errno);
        return nullptr;
    }
    return std::make_unique<PosixFolder>(*this, nullptr, name, fd);
}

bool PosixDisk::Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

}  // namespace posix

bool IsNotFound(const std::error_code& error) {
    return error == std::errc::no_such_file_or_directory;
}

bool IsDriveDesignator(std::string_view) {
    return false;  // one tree of folders, no drives
}

std::unique_ptr<Disk> MakeSystemDisk() {
    return std::make_unique<posix::PosixDisk>();
}

}  // namespace zendra
