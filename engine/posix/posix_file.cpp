// A POSIX file: read through a handle that does not open it, its protection lifted and given
// back, and its content replaced by a new file renamed over it or written in place.
#include "posix_disk.h"

#include <sys/xattr.h>

#include <cstring>

#include "temp_file.h"

namespace zendra::posix {

int PosixFile::Reopen(int flags) {
    if (m_fd < 0) {
        errno = EBADF;
        return -1;
    }
    if (!m_byPath) return fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    const std::string path = ProcPath(m_fd);
    return m_disk.Retry(&m_folder,
                        [&] { return open(path.c_str(), flags | O_NOCTTY | O_CLOEXEC); });
}

std::error_code PosixFile::ReadAt(char* buffer, size_t want, size_t offset, size_t& got) {
    got = 0;
    // The end it had when opened: no read for 0 bytes.
    if (offset >= static_cast<size_t>(m_stat.st_size) && offset > 0) return {};
    int fd = m_fd;
    if (m_byPath) {
        if (m_reading < 0 && (m_reading = Reopen(O_RDONLY)) < 0) return Errno(errno);
        fd = m_reading;
    }
    for (;;) {
        const ssize_t n = pread(fd, buffer, want, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Errno(errno);
        got = static_cast<size_t>(n);
        return {};
    }
}

void PosixFile::EndReading() {
    if (m_reading >= 0) close(m_reading);
    m_reading = -1;
}

std::error_code PosixFile::Handle() {
    if (m_fd >= 0) return {};
    int dirFd = -1;
    std::error_code error;
    const PinnedDescriptor pinned(m_folder, dirFd, error);
    if (error) return error;
    const int fd =
        openat(dirFd, m_name.c_str(),
               (m_byPath ? O_PATH : O_RDONLY | O_NONBLOCK | O_NOCTTY) | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return Errno(errno);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !SameFile(st, m_stat)) {
        close(fd);
        return MakeError(DiskError::kFileReplaced);
    }
    m_fd = fd;
    return {};
}

int PosixFile::ChangeMode(mode_t mode) {
    if (std::error_code error = Handle()) {
        errno = error.category() == std::system_category() ? error.value() : ESTALE;
        return -1;
    }
    return m_byPath ? chmod(ProcPath(m_fd).c_str(), mode) : fchmod(m_fd, mode);
}

bool PosixFile::IsReadOnly() {
    int dirFd = -1;
    std::error_code error;
    const PinnedDescriptor pinned(m_folder, dirFd, error);
    if (error) return true;
    return m_disk.IsProtected(dirFd, m_name.c_str(), m_stat);
}

std::error_code PosixFile::MakeWritable() {
    const mode_t mode = m_stat.st_mode & 07777;
    if (ChangeMode(mode | S_IWUSR) != 0) return Errno(errno);
    if (!m_lifted) {
        m_lifted = true;
        m_liftedFrom = mode;
    }
    m_stat.st_mode |= S_IWUSR;
    if (IsReadOnly()) return MakeError(DiskError::kReadOnly);
    return {};
}

void PosixFile::RestoreProtection() {
    if (!m_lifted) return;
    if (ChangeMode(m_liftedFrom) == 0) {
        m_stat.st_mode = (m_stat.st_mode & ~07777) | m_liftedFrom;
        m_lifted = false;
    }
}

std::error_code PosixFile::CheckMakeWritable() {
    if (std::error_code error = ReadOnlyFileSystem(m_fd)) return error;
    // Only the owner, or root, may change a file's mode.
    if (m_disk.uid() != 0 && m_stat.st_uid != m_disk.uid()) return Errno(EPERM);
    return {};
}

std::error_code PosixFile::CheckReplace(bool afterMakeWritable) {
    if (std::error_code error = ReadOnlyFileSystem(m_fd)) return error;
    // Root writes any file, by rename or in place. So does the owner once its write permission
    // is on: in place where the folder takes no new file or the new one could not keep what the
    // old one had.
    const uid_t uid = m_disk.uid();
    if (uid == 0) return {};
    if (m_stat.st_uid == uid && (afterMakeWritable || (m_stat.st_mode & S_IWUSR))) return {};
    // Another's file is written in place, as far as we may write it.
    int dirFd = -1;
    std::error_code error;
    const PinnedDescriptor pinned(m_folder, dirFd, error);
    if (error) return error;
    if (faccessat(dirFd, m_name.c_str(), W_OK, AT_EACCESS) != 0) return Errno(errno);
    return {};
}

namespace {

// A file whose extended attributes are read: by its descriptor, or by a path that is followed
// (a handle's in /proc, which open(2) does not open).
struct Attributed {
    int fd = -1;
    std::string path;

    ssize_t List(char* list, size_t size) const {
        return path.empty() ? flistxattr(fd, list, size) : listxattr(path.c_str(), list, size);
    }
    ssize_t Get(const char* name, void* value, size_t size) const {
        return path.empty() ? fgetxattr(fd, name, value, size)
                            : getxattr(path.c_str(), name, value, size);
    }
};

// The names of the extended attributes of file; false when they cannot be listed. None, with
// unsupported set, where its file system keeps no extended attributes.
bool ListAttributes(const Attributed& file, std::vector<std::string>& names, bool& unsupported) {
    names.clear();
    unsupported = false;
    std::vector<char> list;
    for (;;) {
        const ssize_t size = file.List(nullptr, 0);
        if (size < 0) return (unsupported = errno == ENOTSUP);
        if (size == 0) return true;
        list.resize(static_cast<size_t>(size));
        const ssize_t got = file.List(list.data(), list.size());
        if (got >= 0) {
            list.resize(static_cast<size_t>(got));
            break;
        }
        if (errno != ERANGE) return false;
    }
    for (size_t at = 0; at < list.size();) {
        const size_t length = std::strlen(list.data() + at);
        names.emplace_back(list.data() + at, length);
        at += length + 1;
    }
    return true;
}

// Gives to fd exactly the extended attributes of from, a file of the same file system; false
// when that cannot be done. Sets unsupported where that file system keeps none: the new file
// has none either, and is not asked.
bool CopyAttributes(const Attributed& from, int to, bool& unsupported) {
    std::vector<std::string> source, target;
    if (!ListAttributes(from, source, unsupported)) return false;
    if (unsupported) return true;
    bool targetUnsupported = false;
    if (!ListAttributes(Attributed{to, {}}, target, targetUnsupported)) return false;
    for (const std::string& name : target) {
        if (std::find(source.begin(), source.end(), name) == source.end() &&
            fremovexattr(to, name.c_str()) != 0)
            return false;
    }
    std::vector<char> value;
    for (const std::string& name : source) {
        ssize_t size = from.Get(name.c_str(), nullptr, 0);
        if (size < 0) return false;
        value.resize(static_cast<size_t>(size));
        size = from.Get(name.c_str(), value.data(), value.size());
        if (size < 0) return false;
        if (fsetxattr(to, name.c_str(), value.data(), static_cast<size_t>(size), 0) != 0)
            return false;
    }
    return true;
}

}  // namespace

std::error_code PosixFile::ReplaceWhole(std::string_view bytes, bool& fallBack) {
    // A replacement gives the file a new inode: other hard links would keep the old content,
    // and only root may give a file to another owner.
    if (m_stat.st_nlink != 1 || (m_disk.uid() != 0 && m_stat.st_uid != m_disk.uid())) {
        fallBack = true;
        return {};
    }
    int dirFd = -1;
    std::error_code error;
    const PinnedDescriptor pinned(m_folder, dirFd, error);
    if (error) return error;
    // Made with the old file's permissions, which the new one mostly has from the start.
    const mode_t mode = m_stat.st_mode & 07777;
    TempFile temp;
    error = temp.Create(dirFd, m_name, mode & 0777, [&] {
        std::lock_guard lock(m_disk.mutex);
        return m_disk.SpillOldest();
    });
    if (error) {
        // A folder we may not create files in may still hold a file we may write.
        fallBack =
            error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
        return error;
    }
    // What the new file was made with, asked before it is written: until then the status its
    // creation gave is still current, and a network file system answers from it without a round
    // trip (nor a flush of the bytes first). Writing changes none of what is compared.
    struct stat made;
    if (fstat(temp.file(), &made) != 0) return Errno(errno);
    // Written before its owner and attributes are set: a write drops a file's set-id bits and
    // capabilities.
    if ((error = temp.Write(bytes))) return error;

    bool setMode = (made.st_mode & 07777) != mode;
    if (made.st_uid != m_stat.st_uid || made.st_gid != m_stat.st_gid) {
        const uid_t owner = made.st_uid != m_stat.st_uid ? m_stat.st_uid : static_cast<uid_t>(-1);
        if (fchown(temp.file(), owner, m_stat.st_gid) != 0) {
            fallBack = errno == EPERM;
            return Errno(errno);
        }
        setMode = true;  // a change of owner clears the set-id bits
    }
    // A file system found once to keep no extended attributes is not asked again.
    if (!m_disk.KeepsNoAttributes(m_stat.st_dev)) {
        bool unsupported = false;
        const Attributed from{m_fd, m_byPath ? ProcPath(m_fd) : std::string()};
        if (!CopyAttributes(from, temp.file(), unsupported)) {
            fallBack = true;
            return Errno(errno);
        }
        if (unsupported) m_disk.LearnNoAttributes(m_stat.st_dev);
    }
    // Last: on a file with an ACL this sets its mask to the group bits, which the old file's mask
    // equals.
    if (setMode && fchmod(temp.file(), mode) != 0) return Errno(errno);
    // Every handle on the old file is let go before the new one takes its name: a network file
    // system (NFS, FUSE) keeps a file renamed over while it is open under a hidden name, which
    // stays behind when the program dies. A protection to be given back after a failure is given
    // through a handle taken again.
    EndReading();
    close(m_fd);
    m_fd = -1;
    return temp.Commit();
}

std::error_code PosixFile::WriteInPlace(std::string_view bytes) {
    int dirFd = -1;
    std::error_code error;
    const PinnedDescriptor pinned(m_folder, dirFd, error);
    if (error) return error;
    // Opened only while the name still stands for the file that was read.
    struct stat entry;
    if (fstatat(dirFd, m_name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return Errno(errno);
    if (std::error_code error = RegularFileOnly(entry)) return error;
    if (!SameFile(entry, m_stat)) return MakeError(DiskError::kFileReplaced);
    const int fd = m_byPath && m_fd >= 0 ? Reopen(O_WRONLY) : m_disk.Retry(&m_folder, [&] {
        return openat(dirFd, m_name.c_str(),
                      O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    });
    if (fd < 0) return errno == ELOOP ? MakeError(DiskError::kIsLink) : Errno(errno);
    struct stat now;
    if (fstat(fd, &now) != 0 || !SameFile(now, m_stat)) {
        close(fd);
        return MakeError(DiskError::kFileReplaced);
    }
    error = RewriteInPlace(
        bytes, static_cast<size_t>(now.st_size),
        [fd](std::string_view data) { return WriteAll(fd, data); },
        [fd](size_t size) {
            return ftruncate(fd, static_cast<off_t>(size)) == 0 ? std::error_code() : Errno(errno);
        });
    if (close(fd) != 0 && !error) error = Errno(errno);
    return error;
}

}  // namespace zendra::posix
