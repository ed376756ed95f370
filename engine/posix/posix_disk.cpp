// POSIX implementation of the file-system layer: every action relative to an open folder.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "disk.h"
#include "system_disk.h"
#include "temp_file.h"

namespace zendra {
namespace {

// Bytes of folder entries read at a time; held once for every open folder of a walk.
constexpr size_t kListingBufferBytes = 8192;
// Below this depth a folder keeps its whole listing buffer while a subfolder is walked; deeper
// down it keeps only the entries it has not handed out yet, so that a deep tree costs little
// memory a level.
constexpr size_t kShrinkDepth = 32;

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

class PosixDisk;

class PosixFolder final : public SystemFolder {
public:
    PosixFolder(PosixDisk& disk, PosixFolder* parent, std::string name, int fd);
    ~PosixFolder() override;

    bool Next(DirEntry& entry, std::error_code& error) override;
    std::unique_ptr<Folder> OpenFolder(std::string_view name, std::error_code& error) override;
    std::unique_ptr<File> OpenFile(std::string_view name, std::error_code& error) override;
    bool Exists(std::string_view name) override;
    std::error_code Sync() override;

    // The folder's descriptor, reopened when it was given back for want of descriptors. Under
    // the disk's lock.
    std::error_code Handle(int& fd);
    // The folder's descriptor, pinned, so that it is not given back while in use, until Unpin.
    std::error_code Pin(int& fd);
    void Unpin();
    // Reads the rest of the listing into memory and gives the descriptor back.
    void Spill();
    // Keeps of the listing buffer only what has not been handed out yet.
    void Shrink();

    // Place in the disk's list of folders holding a descriptor, oldest first.
    PosixFolder* m_olderOpen = nullptr;
    PosixFolder* m_newerOpen = nullptr;
    bool m_listed = false;  // in that list
    int m_pinned = 0;       // descriptor in use: not to be given back

private:
    bool ReadEntry(DirEntry& entry, std::error_code& error);
    std::error_code Removal(std::string_view name, bool remove) override;

    PosixDisk& m_disk;
    PosixFolder* m_parent;  // null for the top of a walk
    std::string m_name;     // name in the parent; the path for the top
    int m_fd;
    // Which folder this is, taken when its descriptor is given back, to check a reopening.
    dev_t m_dev = 0;
    ino_t m_ino = 0;

    size_t m_depth;  // 0 for the top of a walk
    std::unique_ptr<char[]> m_buffer;
    size_t m_bufferSize = 0;  // what m_buffer holds: kListingBufferBytes, or less once shrunk
    size_t m_bufferPos = 0, m_bufferEnd = 0;
    bool m_listingEnded = false;

    bool m_spilled = false;  // the rest of the listing is in m_rest
    std::deque<DirEntry> m_rest;
    std::error_code m_restError;
    std::error_code m_replaced;  // set once a reopening found another folder
};

class PosixFile final : public SystemFile {
public:
    // fd is a handle on the file that does not open it (O_PATH) where byPath is set; else the
    // file opened for reading.
    PosixFile(PosixDisk& disk, PosixFolder& folder, std::string name, int fd, bool byPath,
              const struct stat& st)
        : m_disk(disk),
          m_folder(folder),
          m_name(std::move(name)),
          m_fd(fd),
          m_byPath(byPath),
          m_stat(st) {}
    ~PosixFile() override {
        EndReading();
        if (m_fd >= 0) close(m_fd);
    }

    bool IsReadOnly() override;
    std::error_code MakeWritable() override;
    void RestoreProtection() override;
    std::error_code CheckMakeWritable() override;
    std::error_code CheckReplace(bool afterMakeWritable) override;

private:
    std::error_code ReadAt(char* buffer, size_t want, size_t offset, size_t& got) override;
    void EndReading() override;
    // A new file renamed over the old one.
    std::error_code ReplaceWhole(std::string_view bytes, bool& fallBack) override;
    std::error_code WriteInPlace(std::string_view bytes) override;

    // The file opened anew through its handle, with flags: always the file that was looked at,
    // whatever has taken its name since.
    int Reopen(int flags);
    // The handle, taken again by name once it was let go, if the name still stands for the file.
    std::error_code Handle();
    // Changes the file's permission bits.
    int ChangeMode(mode_t mode);

    PosixDisk& m_disk;
    PosixFolder& m_folder;
    std::string m_name;
    int m_fd;  // -1 once let go before the file is replaced
    bool m_byPath;
    int m_reading = -1;  // the file open for reading, while it is read
    struct stat m_stat;
    bool m_lifted = false;
    mode_t m_liftedFrom = 0;
};

class PosixDisk final : public Disk {
public:
    PosixDisk() { RaiseDescriptorLimit(); }

    std::unique_ptr<Folder> OpenFolder(const std::string& path, std::error_code& error) override {
        const char* name = path.empty() ? "/" : path.c_str();
        const int fd = Retry(
            nullptr, [&] { return open(name, O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC); });
        if (fd < 0) {
            error = Errno(errno);
            return nullptr;
        }
        return std::make_unique<PosixFolder>(*this, nullptr, name, fd);
    }

    bool Exists(const std::string& path) override {
        struct stat st;
        return lstat(path.c_str(), &st) == 0;
    }

    // Runs open until it gives a descriptor or fails for another reason than a shortage of
    // descriptors, giving back those of the oldest open folders (never pinned's) meanwhile.
    template <typename Open>
    int Retry(PosixFolder* pinned, Open open) {
        if (pinned) {
            std::lock_guard lock(mutex);
            ++pinned->m_pinned;
        }
        int fd = -1;
        for (;;) {
            fd = open();
            if (fd >= 0 || !IsShortage(errno)) break;
            const int error = errno;
            std::lock_guard lock(mutex);
            if (!SpillOldest()) {
                errno = error;
                break;
            }
        }
        const int error = errno;
        if (pinned) {
            std::lock_guard lock(mutex);
            --pinned->m_pinned;
        }
        errno = error;
        return fd;
    }

    bool SpillOldest() {
        for (PosixFolder* folder = m_oldest; folder; folder = folder->m_newerOpen) {
            if (folder->m_pinned == 0) {
                folder->Spill();
                return true;
            }
        }
        return false;
    }

    void AddOpen(PosixFolder* folder) {
        folder->m_olderOpen = m_newest;
        folder->m_newerOpen = nullptr;
        (m_newest ? m_newest->m_newerOpen : m_oldest) = folder;
        m_newest = folder;
        folder->m_listed = true;
    }

    void RemoveOpen(PosixFolder* folder) {
        if (!folder->m_listed) return;
        (folder->m_olderOpen ? folder->m_olderOpen->m_newerOpen : m_oldest) = folder->m_newerOpen;
        (folder->m_newerOpen ? folder->m_newerOpen->m_olderOpen : m_newest) = folder->m_olderOpen;
        folder->m_olderOpen = folder->m_newerOpen = nullptr;
        folder->m_listed = false;
    }

    // The counterpart of a read-only attribute for the entry name of folder dirFd with status st:
    // its owner's write permission when it is ours; when it is not, whether we may write it.
    bool IsProtected(int dirFd, const char* name, const struct stat& st) const {
        if (S_ISLNK(st.st_mode)) return false;
        if (st.st_uid == m_uid) return (st.st_mode & S_IWUSR) == 0;
        if (m_uid == 0) return false;
        return faccessat(dirFd, name, W_OK, AT_EACCESS) != 0 && errno == EACCES;
    }

    uid_t uid() const { return m_uid; }

    // Guards the list of open folders, their descriptors and their pins: folders of one disk are
    // used by several threads at once when a run has many requests in flight.
    std::recursive_mutex mutex;

    // Whether the file system of device dev was found to keep no extended attributes.
    bool KeepsNoAttributes(dev_t dev) const {
        const std::lock_guard<std::mutex> lock(m_learntLock);
        return std::find(m_noAttributes.begin(), m_noAttributes.end(), dev) != m_noAttributes.end();
    }
    void LearnNoAttributes(dev_t dev) {
        const std::lock_guard<std::mutex> lock(m_learntLock);
        if (std::find(m_noAttributes.begin(), m_noAttributes.end(), dev) == m_noAttributes.end())
            m_noAttributes.push_back(dev);
    }

private:
    const uid_t m_uid = geteuid();
    mutable std::mutex m_learntLock;
    std::vector<dev_t> m_noAttributes;
    PosixFolder* m_oldest = nullptr;
    PosixFolder* m_newest = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Folders

PosixFolder::PosixFolder(PosixDisk& disk, PosixFolder* parent, std::string name, int fd)
    : m_disk(disk),
      m_parent(parent),
      m_name(std::move(name)),
      m_fd(fd),
      m_depth(parent ? parent->m_depth + 1 : 0) {
    std::lock_guard lock(m_disk.mutex);
    m_disk.AddOpen(this);
}

PosixFolder::~PosixFolder() {
    int fd = -1;
    {
        std::lock_guard lock(m_disk.mutex);
        m_disk.RemoveOpen(this);
        std::swap(fd, m_fd);
    }
    if (fd >= 0) close(fd);
}

std::error_code PosixFolder::Pin(int& fd) {
    std::lock_guard lock(m_disk.mutex);
    if (std::error_code error = Handle(fd)) return error;
    ++m_pinned;
    return {};
}

void PosixFolder::Unpin() {
    std::lock_guard lock(m_disk.mutex);
    --m_pinned;
}

namespace {

// A folder's descriptor, pinned for as long as the object lives.
class Hold {
public:
    Hold(PosixFolder& folder, int& fd, std::error_code& error) : m_folder(folder) {
        error = folder.Pin(fd);
        m_held = !error;
    }
    ~Hold() {
        if (m_held) m_folder.Unpin();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    PosixFolder& m_folder;
    bool m_held = false;
};

}  // namespace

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

void PosixFolder::Spill() {
    if (m_fd < 0) return;
    struct stat st;
    if (fstat(m_fd, &st) == 0) {
        m_dev = st.st_dev;
        m_ino = st.st_ino;
    } else {
        m_replaced = Errno(errno);
    }
    if (!m_spilled) {
        DirEntry entry;
        while (ReadEntry(entry, m_restError))
            m_rest.push_back(entry);
        m_spilled = true;
        m_buffer.reset();
        m_bufferSize = 0;
    }
    m_disk.RemoveOpen(this);
    close(m_fd);
    m_fd = -1;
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

std::error_code PosixFolder::Handle(int& fd) {
    if (m_fd >= 0) {
        fd = m_fd;
        return {};
    }
    if (m_replaced) return m_replaced;
    // Down from the nearest folder that still holds a descriptor (or from the top's path),
    // opening each level by name and checking that it is the folder that was walked. Each level
    // keeps its descriptor, so that the walk, on its way back up, finds its parent open.
    std::vector<PosixFolder*> chain;
    PosixFolder* base = this;
    while (base && base->m_fd < 0) {
        chain.push_back(base);
        base = base->m_parent;
    }
    PosixFolder* parent = base;  // open, or null for the top's path
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        PosixFolder* level = *it;
        const int parentFd = parent ? parent->m_fd : -1;
        const int next = m_disk.Retry(parent, [&] {
            return level->m_parent
                       ? openat(parentFd, level->m_name.c_str(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC)
                       : open(level->m_name.c_str(), O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
        });
        if (next < 0) return Errno(errno);
        struct stat st;
        if (fstat(next, &st) != 0 || st.st_dev != level->m_dev || st.st_ino != level->m_ino) {
            close(next);
            level->m_replaced = MakeError(DiskError::kFolderReplaced);
            return level->m_replaced;
        }
        level->m_fd = next;
        m_disk.AddOpen(level);
        parent = level;
    }
    fd = m_fd;
    return {};
}

std::unique_ptr<Folder> PosixFolder::OpenFolder(std::string_view name, std::error_code& error) {
    int dirFd = -1;
    const Hold hold(*this, dirFd, error);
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
    const Hold hold(*this, dirFd, error);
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
    const Hold hold(*this, dirFd, error);
    if (error) return false;
    struct stat st;
    return fstatat(dirFd, std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

std::error_code PosixFolder::Removal(std::string_view name, bool remove) {
    const std::string n(name);
    int dirFd = -1;
    std::error_code error;
    const Hold hold(*this, dirFd, error);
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
    const Hold hold(*this, dirFd, error);
    if (error) return error;
    if (syncfs(dirFd) != 0) return Errno(errno);
    return {};
}

// ---------------------------------------------------------------------------------------------
// Files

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
    const Hold hold(m_folder, dirFd, error);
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
    const Hold hold(m_folder, dirFd, error);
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
    const Hold hold(m_folder, dirFd, error);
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
    const Hold hold(m_folder, dirFd, error);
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
    const Hold hold(m_folder, dirFd, error);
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

}  // namespace

bool IsNotFound(const std::error_code& error) {
    return error == std::errc::no_such_file_or_directory;
}

bool IsDriveDesignator(std::string_view) {
    return false;  // one tree of folders, no drives
}

std::unique_ptr<Disk> MakeSystemDisk() {
    return std::make_unique<PosixDisk>();
}

}  // namespace zendra
