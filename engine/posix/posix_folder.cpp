// A POSIX folder's listing, read in blocks of entries by its owner, and what is done by name in
// it: opening a subfolder or a file, looking for an entry, removing one, syncing.
#include "posix_disk.h"

#include <dirent.h>

#include <cstring>

namespace zendra::posix {

bool PosixFolder::ReadEntry(DirEntry& entry, std::error_code& error) {
    for (;;) {
        if (m_bufferPos >= m_bufferEnd) {
            if (m_listingEnded) return false;
            if (m_bufferSize < kListingBufferBytes) {
                m_buffer.reset(new char[kListingBufferBytes]);
                m_bufferSize = kListingBufferBytes;
            }
            const ssize_t got = getdents64(m_fd, m_buffer.get(), kListingBufferBytes);
            if (got <= 0) {
                if (got < 0) error = Errno(errno);
                m_listingEnded = true;
                return false;
            }
            m_bufferPos = 0;
            m_bufferEnd = static_cast<size_t>(got);
        }
        const auto* d = reinterpret_cast<const struct dirent64*>(m_buffer.get() + m_bufferPos);
        m_bufferPos += d->d_reclen;
        const char* n = d->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        entry.name.assign(n);
        if (d->d_type == DT_UNKNOWN) {
            struct stat st;
            entry.isFolder = fstatat(m_fd, n, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        } else {
            entry.isFolder = d->d_type == DT_DIR;
        }
        return true;
    }
}

bool PosixFolder::Next(DirEntry& entry, std::error_code& error) {
    bool spilled = false;
    {
        std::lock_guard lock(m_disk.mutex);
        spilled = m_spilled;
        if (!spilled) ++m_pinned;  // not given back while read
    }
    if (!spilled) {
        const bool read = ReadEntry(entry, error);
        // A subfolder may be walked next, for long: deep down, the folder keeps of its listing
        // only what it has not handed out yet. Done by the thread that lists the folder, while
        // the folder is pinned (no other thread spills it), never by one opening a subfolder.
        if (read && entry.isFolder && m_depth >= kShrinkDepth) Shrink();
        Unpin();
        return read;
    }
    if (m_rest.empty()) {
        error = m_restError;
        m_restError.clear();
        return false;
    }
    entry = std::move(m_rest.front());
    m_rest.pop_front();
    return true;
}

void PosixFolder::Shrink() {
    if (m_bufferSize == 0) return;
    const size_t unread = m_bufferEnd - m_bufferPos;
    std::unique_ptr<char[]> kept;
    if (unread > 0) {
        kept.reset(new char[unread]);
        std::memcpy(kept.get(), m_buffer.get() + m_bufferPos, unread);
    }
    m_buffer = std::move(kept);
    m_bufferSize = unread;
    m_bufferPos = 0;
    m_bufferEnd = unread;
}

std::unique_ptr<Folder> PosixFolder::OpenFolder(std::string_view name, std::error_code& error) {
    int dirFd = -1;
    const PinnedDescriptor pinned(*this, dirFd, error);
    if (error) return nullptr;
    const std::string n(name);
    const int fd = m_disk.Retry(this, [&] {
        return openat(dirFd, n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    });
    if (fd < 0) {
        const int saved = errno;
        struct stat st;
        if ((saved == ELOOP || saved == ENOTDIR) &&
            fstatat(dirFd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
            error = MakeError(DiskError::kIsLink);
        } else {
            error = Errno(saved);
        }
        return nullptr;
    }
    return std::make_unique<PosixFolder>(m_disk, this, n, fd);
}

std::unique_ptr<File> PosixFolder::OpenFile(std::string_view name, std::error_code& error) {
    int dirFd = -1;
    const PinnedDescriptor pinned(*this, dirFd, error);
    if (error) return nullptr;
    const std::string n(name);
    struct stat st;
#ifdef O_PATH
    // A handle on the entry that does not open it, whose status tells what it is: only a regular
    // file is ever opened, through this handle, so that whatever takes the name meanwhile is
    // never opened. Opening a FIFO would release a writer waiting on it, and opening a device
    // can act on it.
    const int handle = m_disk.Retry(
        this, [&] { return openat(dirFd, n.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); });
    if (handle < 0) {
        error = Errno(errno);
        return nullptr;
    }
    if (fstat(handle, &st) != 0) {
        error = Errno(errno);
    } else {
        error = RegularFileOnly(st);
    }
    if (error) {
        close(handle);
        return nullptr;
    }
    if (ProcFdMounted()) return std::make_unique<PosixFile>(m_disk, *this, n, handle, true, st);
    close(handle);
#endif
    // Without a way to reopen a handle: what the entry is, learnt without opening it; then
    // opened without following a link nor blocking, should another entry have taken the name
    // meanwhile, and checked on the descriptor to be that same regular file.
    struct stat entry;
    if (fstatat(dirFd, n.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        error = Errno(errno);
        return nullptr;
    }
    if ((error = RegularFileOnly(entry))) return nullptr;
    const int fd = m_disk.Retry(this, [&] {
        return openat(dirFd, n.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    });
    if (fd < 0) {
        error = errno == ELOOP   ? MakeError(DiskError::kIsLink)
                : errno == ENXIO ? MakeError(DiskError::kNotRegularFile)  // a socket
                                 : Errno(errno);
        return nullptr;
    }
    if (fstat(fd, &st) != 0) {
        error = Errno(errno);
    } else if (!(error = RegularFileOnly(st)) && !SameFile(st, entry)) {
        error = MakeError(DiskError::kFileReplaced);
    }
    if (error) {
        close(fd);
        return nullptr;
    }
    return std::make_unique<PosixFile>(m_disk, *this, n, fd, false, st);
}

bool PosixFolder::Exists(std::string_view name) {
    int dirFd = -1;
    std::error_code error;
    const PinnedDescriptor pinned(*this, dirFd, error);
    if (error) return false;
    struct stat st;
    return fstatat(dirFd, std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

std::error_code PosixFolder::Removal(std::string_view name, bool remove) {
    const std::string n(name);
    int dirFd = -1;
    std::error_code error;
    const PinnedDescriptor pinned(*this, dirFd, error);
    if (error) return error;
    // An entry that is no folder and not protected.
    struct stat st;
    if (fstatat(dirFd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Errno(errno);
    if (S_ISDIR(st.st_mode)) return Errno(EISDIR);
    if (m_disk.IsProtected(dirFd, n.c_str(), st)) return MakeError(DiskError::kReadOnly);
    if (remove) return unlinkat(dirFd, n.c_str(), 0) == 0 ? std::error_code() : Errno(errno);

    // Removing an entry writes its folder: we must be allowed to write and search it, on a
    // file system that is not read-only (faccessat tells EROFS first).
    if (faccessat(dirFd, ".", W_OK | X_OK, AT_EACCESS) != 0) return Errno(errno);
    // In a sticky folder only the owner of the entry or of the folder may remove it.
    struct stat folder;
    const uid_t uid = m_disk.uid();
    if (uid != 0 && st.st_uid != uid && fstat(dirFd, &folder) == 0 && (folder.st_mode & S_ISVTX) &&
        folder.st_uid != uid)
        return Errno(EPERM);
    return {};
}

std::error_code PosixFolder::Sync() {
    int dirFd = -1;
    std::error_code error;
    const PinnedDescriptor pinned(*this, dirFd, error);
    if (error) return error;
    if (syncfs(dirFd) != 0) return Errno(errno);
    return {};
}

}  // namespace zendra::posix
