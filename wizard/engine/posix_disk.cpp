// POSIX implementation of the file-system layer.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <list>

#include "disk.h"

namespace zendra {
namespace {

class PosixDisk;

bool IsDescriptorShortage(int err) {
    return err == EMFILE || err == ENFILE;
}

// An enumeration that holds a directory stream. When the process runs out of descriptors the
// disk asks the oldest open enumeration to read the rest of its entries into memory and give
// its descriptor back ("spill"), so that a tree deeper than the descriptor limit is still walked
// whole.
class PosixDirReader final : public DirReader {
public:
    PosixDirReader(PosixDisk& disk, DIR* dir);
    ~PosixDirReader() override;
    bool Next(DirEntry& entry) override;
    void Spill();

private:
    bool ReadOne(DirEntry& entry);

    PosixDisk& disk_;
    DIR* dir_;
    std::deque<DirEntry> spilled_;
    std::list<PosixDirReader*>::iterator place_;
    friend class PosixDisk;
};

class PosixDisk final : public Disk {
public:
    std::unique_ptr<DirReader> OpenDir(const std::string& path) override {
        const char* name = path.empty() ? "/" : path.c_str();
        DIR* dir = nullptr;
        do {
            dir = opendir(name);
        } while (!dir && IsDescriptorShortage(errno) && SpillOldest());
        if (!dir) return nullptr;
        return std::make_unique<PosixDirReader>(*this, dir);
    }

    bool Exists(const std::string& path) override { return LStat(path) != nullptr; }

    std::string ReadFirstLine(const std::string& path) override {
        std::string line;
        const struct stat* info = LStat(path);
        if (!info || !S_ISREG(info->st_mode)) return line;
        struct stat st;
        int fd = OpenFile(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
        if (fd < 0) return line;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            char chunk[4096];
            for (;;) {
                ssize_t got = read(fd, chunk, sizeof chunk);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) break;
                const void* lf = std::memchr(chunk, '\n', static_cast<size_t>(got));
                if (lf) {
                    line.append(chunk, static_cast<const char*>(lf) - chunk + 1);
                    break;
                }
                line.append(chunk, static_cast<size_t>(got));
            }
        }
        close(fd);
        return line;
    }

    bool IsReadOnly(const std::string& path) override {
        const struct stat* st = LStat(path);
        if (!st) return true;
        if (st->st_uid == m_uid) return (st->st_mode & S_IWUSR) == 0;
        return access(path.c_str(), W_OK) != 0;
    }

    bool MakeWritable(const std::string& path) override {
        const struct stat* info = LStat(path);
        if (!info || !S_ISREG(info->st_mode)) return false;
        const mode_t mode = (info->st_mode & 07777) | S_IWUSR;
        m_statValid = false;
        if (chmod(path.c_str(), mode) != 0) return false;
        return !IsReadOnly(path);
    }

    bool ReplaceContent(const std::string& path, std::string_view bytes) override {
        const struct stat* info = LStat(path);
        if (!info || !S_ISREG(info->st_mode)) return false;
        const struct stat st = *info;
        m_statValid = false;

        // The new content goes to a temporary file beside the old one and is then renamed over
        // it. The name starts with ".#." so that a file left by a killed run is one that the
        // cleanup removes.
        const size_t slash = path.rfind('/');
        std::string temp = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        temp += ".#.";
        temp += path.substr(slash == std::string::npos ? 0 : slash + 1);
        temp += ".XXXXXX";
        int fd = -1;
        do {
            fd = mkostemp(temp.data(), O_CLOEXEC);
        } while (fd < 0 && IsDescriptorShortage(errno) && SpillOldest());
        if (fd < 0) return false;

        bool ok = true;
        for (size_t done = 0; ok && done < bytes.size();) {
            ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0)
                ok = false;
            else
                done += static_cast<size_t>(put);
        }
        if (ok && m_uid == 0 && (st.st_uid != 0 || st.st_gid != m_gid)) {
            // Running as root must not hand the user's files over to root.
            if (fchown(fd, st.st_uid, st.st_gid) != 0) ok = false;
        }
        if (ok && fchmod(fd, (st.st_mode & 07777) | S_IWUSR) != 0) ok = false;
        if (close(fd) != 0) ok = false;
        if (ok && rename(temp.c_str(), path.c_str()) != 0) ok = false;
        if (!ok) unlink(temp.c_str());
        return ok;
    }

    bool Remove(const std::string& path) override {
        m_statValid = false;
        return unlink(path.c_str()) == 0;
    }

    int OpenFile(const std::string& path, int flags, mode_t mode) {
        int fd = -1;
        do {
            fd = open(path.c_str(), flags, mode);
        } while (fd < 0 && IsDescriptorShortage(errno) && SpillOldest());
        return fd;
    }

    // Frees one descriptor held by an open enumeration; false when none is left to free.
    bool SpillOldest() {
        if (open_.empty()) return false;
        open_.front()->Spill();
        return true;
    }

    std::list<PosixDirReader*> open_;  // enumerations holding a descriptor, oldest first

private:
    const uid_t m_uid = geteuid();
    const gid_t m_gid = getegid();

    // The status of an entry, not following a link; null when there is none. A Root file is
    // asked about several times in a row (exists? regular? protected? its mode?), so the answer
    // for the last path asked is kept until we change something ourselves.
    const struct stat* LStat(const std::string& path) {
        if (!m_statValid || path != m_statPath) {
            m_statPath = path;
            m_statFound = lstat(path.c_str(), &m_stat) == 0;
            m_statValid = true;
        }
        return m_statFound ? &m_stat : nullptr;
    }

    std::string m_statPath;
    struct stat m_stat {};
    bool m_statFound = false;
    bool m_statValid = false;
};

PosixDirReader::PosixDirReader(PosixDisk& disk, DIR* dir) : disk_(disk), dir_(dir) {
    place_ = disk_.open_.insert(disk_.open_.end(), this);
}

PosixDirReader::~PosixDirReader() {
    if (dir_) {
        closedir(dir_);
        disk_.open_.erase(place_);
    }
}

bool PosixDirReader::ReadOne(DirEntry& entry) {
    for (;;) {
        errno = 0;
        const dirent* d = readdir(dir_);
        if (!d) return false;
        const char* n = d->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        entry.name.assign(n);
        if (d->d_type == DT_UNKNOWN) {
            struct stat st;
            entry.isFolder =
                fstatat(dirfd(dir_), n, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        } else {
            entry.isFolder = d->d_type == DT_DIR;
        }
        return true;
    }
}

bool PosixDirReader::Next(DirEntry& entry) {
    if (dir_) return ReadOne(entry);
    if (spilled_.empty()) return false;
    entry = std::move(spilled_.front());
    spilled_.pop_front();
    return true;
}

void PosixDirReader::Spill() {
    DirEntry entry;
    while (ReadOne(entry))
        spilled_.push_back(entry);
    closedir(dir_);
    dir_ = nullptr;
    disk_.open_.erase(place_);
}

}  // namespace

std::unique_ptr<Disk> MakeSystemDisk() {
    return std::make_unique<PosixDisk>();
}

}  // namespace zendra
