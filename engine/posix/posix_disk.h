// The POSIX file-system layer's parts, for its own files: posix_disk.cpp (the disk and the top
// of a walk), posix_descriptors.cpp (the descriptors folders hold, given back when the process
// runs short of them and reopened), posix_folder.cpp (a folder's listing and what is done by name
// in it), posix_file.cpp (a file read, its protection, its rewrite). The threads' rules of
// disk.h hold for every object; what each one shares, and what guards it, is said beside it.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "disk.h"
#include "system_disk.h"

namespace zendra::posix {

// Bytes of folder entries read at a time; held once for every open folder of a walk.
constexpr size_t kListingBufferBytes = 8192;
// Below this depth a folder keeps its whole listing buffer while a subfolder is walked; deeper
// down it keeps only the entries it has not handed out yet, so that a deep tree costs little
// memory a level.
constexpr size_t kShrinkDepth = 32;

std::error_code Errno(int error);
// EROFS when fd lies on a file system, or a mount of it, that is read-only.
std::error_code ReadOnlyFileSystem(int fd);
// Whether error tells of a shortage of descriptors.
bool IsShortage(int error);
bool SameFile(const struct stat& a, const struct stat& b);
// Why an entry of status st, not followed if a link, is not to be opened as a file: none for a
// regular file.
std::error_code RegularFileOnly(const struct stat& st);
// The path through which the process reaches what its descriptor fd refers to.
std::string ProcPath(int fd);
// Whether descriptors can be reopened by their path in /proc, checked once.
bool ProcFdMounted();
// A walk holds a descriptor for each level of depth: let it use all the process may have.
void RaiseDescriptorLimit();

class PosixDisk;

// A folder held open by its descriptor. Its listing (Next, and the listing's buffer, position
// and end) is its owner's, the thread that lists it, as disk.h says; the owner pins the folder
// while it reads, so that no other thread gives its descriptor back meanwhile. The descriptor, the
// place in the disk's list, the pins and what a folder given back keeps to be reopened
// (m_dev, m_ino, m_replaced) are guarded by the disk's mutex: any thread may reopen a folder that
// was given back, or give back one that is not pinned. Once given back (m_spilled, set under the
// mutex), the rest of its listing is in m_rest, its owner's.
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

// A regular file of a folder, opened by one thread and used by that thread alone; it reaches its
// folder's descriptor only through a PinnedDescriptor.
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

// The disk: one for a whole run, used by every thread of it. It keeps the list of the folders
// that hold a descriptor, oldest first, under its mutex, and what it learnt of file systems under
// a lock of its own.
class PosixDisk final : public Disk {
public:
    PosixDisk() { RaiseDescriptorLimit(); }

    std::unique_ptr<Folder> OpenFolder(const std::string& path, std::error_code& error) override;

    bool Exists(const std::string& path) override;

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

    // Gives back the descriptor of the oldest open folder that is not pinned; false when there
    // is none. Under the lock.
    bool SpillOldest();

    // Adds folder, which holds a descriptor, to the list of open folders, or takes it out.
    // Under the lock.
    void AddOpen(PosixFolder* folder);

    void RemoveOpen(PosixFolder* folder);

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

// A folder's descriptor, pinned for as long as the object lives: the folder keeps it, reopened if
// it had been given back, and gives it back to no other thread meanwhile. Any thread.
class PinnedDescriptor {
public:
    PinnedDescriptor(PosixFolder& folder, int& fd, std::error_code& error) : m_folder(folder) {
        error = folder.Pin(fd);
        m_held = !error;
    }
    ~PinnedDescriptor() {
        if (m_held) m_folder.Unpin();
    }
    PinnedDescriptor(const PinnedDescriptor&) = delete;
    PinnedDescriptor& operator=(const PinnedDescriptor&) = delete;

private:
    PosixFolder& m_folder;
    bool m_held = false;
};

}  // namespace zendra::posix
