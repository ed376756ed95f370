// The descriptors of a POSIX disk's folders: held for as long as a folder is open, given back
// when the process runs short of them (the rest of the listing read first), and reopened down
// from the nearest open parent, each level checked to be the folder that was walked. Everything
// here runs under the disk's mutex, on any thread.
#include "posix_disk.h"

namespace zendra::posix {

bool PosixDisk::SpillOldest() {
    for (PosixFolder* folder = m_oldest; folder; folder = folder->m_newerOpen) {
        if (folder->m_pinned == 0) {
            folder->Spill();
            return true;
        }
    }
    return false;
}

void PosixDisk::AddOpen(PosixFolder* folder) {
    folder->m_olderOpen = m_newest;
    folder->m_newerOpen = nullptr;
    (m_newest ? m_newest->m_newerOpen : m_oldest) = folder;
    m_newest = folder;
    folder->m_listed = true;
}

void PosixDisk::RemoveOpen(PosixFolder* folder) {
    if (!folder->m_listed) return;
    (folder->m_olderOpen ? folder->m_olderOpen->m_newerOpen : m_oldest) = folder->m_newerOpen;
    (folder->m_newerOpen ? folder->m_newerOpen->m_olderOpen : m_newest) = folder->m_olderOpen;
    folder->m_olderOpen = folder->m_newerOpen = nullptr;
    folder->m_listed = false;
}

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

}  // namespace zendra::posix
