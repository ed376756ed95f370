// delayfs: a FUSE file system that mirrors a folder and waits a set time at every request, as a
// file system over a network waits for each round trip.
//
//   delayfs [--delay=US | -o delay=US] [--requests=FILE] SOURCE MOUNTPOINT [FUSE options]
//
// With --requests, the number of requests served is written to FILE once it is unmounted.
//
// Every operation sleeps US microseconds (0: none) in the thread that serves it, then does the
// same thing on SOURCE with the real system call, relative to a handle on SOURCE held open from
// the start. Requests are served by several threads at once (FUSE's multithreaded loop; -s for
// one, -o max_threads=N for more than its default of 10), so requests in flight overlap: the wait
// is per request, not one at a time. One exception: libfuse 3.14 does not pass its wish for
// parallel lookups on to the kernel, which then sends the lookups and listings of one folder one
// at a time (those of different folders overlap). Links are never followed on SOURCE: getattr
// reports the link itself, readlink returns its text, files are opened with O_NOFOLLOW, and the
// calls on a path act on the link where the caller asked for that. Run as root, what it creates is
// given to the calling user. Unmount with fusermount3 -u MOUNTPOINT (or umount).
#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <stddef.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Settings {
    unsigned delay = 0;  // microseconds a request waits
    char* source = nullptr;
    char* requests = nullptr;  // where the number of requests served goes
};

Settings settings;
int sourceFd = -1;          // SOURCE, open for the *at calls
std::string sourcePath;     // SOURCE's absolute path, for the xattr calls, which take a path
bool giveToCaller = false;  // running as root: what is created belongs to the calling user

std::atomic<unsigned long> served{0};  // requests

// The round trip.
void Wait() {
    served.fetch_add(1, std::memory_order_relaxed);
    if (settings.delay == 0) return;
    timespec t{static_cast<time_t>(settings.delay / 1000000),
               static_cast<long>(settings.delay % 1000000) * 1000};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

// FUSE's path ("/a/b", "/" for the top) relative to SOURCE.
const char* Rel(const char* path) {
    return path[1] != 0 ? path + 1 : ".";
}

std::string Full(const char* path) {
    return sourcePath + path;
}

int Result(int rc) {
    return rc < 0 ? -errno : 0;
}

// Gives what was just made to the user who asked for it, when this runs as root.
int GiveToCaller(const char* path) {
    if (!giveToCaller) return 0;
    const fuse_context* caller = fuse_get_context();
    return Result(fchownat(sourceFd, Rel(path), caller->uid, caller->gid, AT_SYMLINK_NOFOLLOW));
}

struct Folder {
    DIR* dir = nullptr;
    dirent* entry = nullptr;  // read but not yet handed over
    off_t offset = 0;
};

Folder* FolderOf(fuse_file_info* fi) {
    return reinterpret_cast<Folder*>(static_cast<uintptr_t>(fi->fh));
}

void* Init(fuse_conn_info*, fuse_config* config) {
    config->use_ino = 1;  // SOURCE's inode numbers
    return nullptr;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info*) {
    Wait();
    return Result(fstatat(sourceFd, Rel(path), st, AT_SYMLINK_NOFOLLOW));
}

int Access(const char* path, int mask) {
    Wait();
    return Result(faccessat(sourceFd, Rel(path), mask, AT_SYMLINK_NOFOLLOW));
}

int ReadLink(const char* path, char* buf, size_t size) {
    Wait();
    const ssize_t n = readlinkat(sourceFd, Rel(path), buf, size - 1);
    if (n < 0) return -errno;
    buf[n] = 0;
    return 0;
}

int MkNod(const char* path, mode_t mode, dev_t rdev) {
    Wait();
    const int rc = Result(mknodat(sourceFd, Rel(path), mode, rdev));
    return rc != 0 ? rc : GiveToCaller(path);
}

int MkDir(const char* path, mode_t mode) {
    Wait();
    const int rc = Result(mkdirat(sourceFd, Rel(path), mode));
    return rc != 0 ? rc : GiveToCaller(path);
}

int Unlink(const char* path) {
    Wait();
    return Result(unlinkat(sourceFd, Rel(path), 0));
}

int RmDir(const char* path) {
    Wait();
    return Result(unlinkat(sourceFd, Rel(path), AT_REMOVEDIR));
}

int SymLink(const char* target, const char* path) {
    Wait();
    const int rc = Result(symlinkat(target, sourceFd, Rel(path)));
    return rc != 0 ? rc : GiveToCaller(path);
}

int Rename(const char* from, const char* to, unsigned flags) {
    Wait();
    return Result(renameat2(sourceFd, Rel(from), sourceFd, Rel(to), flags));
}

int Link(const char* from, const char* to) {
    Wait();
    return Result(linkat(sourceFd, Rel(from), sourceFd, Rel(to), 0));
}

int ChMod(const char* path, mode_t mode, fuse_file_info*) {
    Wait();
    return Result(fchmodat(sourceFd, Rel(path), mode, AT_SYMLINK_NOFOLLOW));
}

int ChOwn(const char* path, uid_t uid, gid_t gid, fuse_file_info*) {
    Wait();
    return Result(fchownat(sourceFd, Rel(path), uid, gid, AT_SYMLINK_NOFOLLOW));
}

int Truncate(const char* path, off_t size, fuse_file_info* fi) {
    Wait();
    if (fi) return Result(ftruncate(static_cast<int>(fi->fh), size));
    const int fd = openat(sourceFd, Rel(path), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -errno;
    const int rc = Result(ftruncate(fd, size));
    close(fd);
    return rc;
}

int UTimeNs(const char* path, const timespec tv[2], fuse_file_info*) {
    Wait();
    return Result(utimensat(sourceFd, Rel(path), tv, AT_SYMLINK_NOFOLLOW));
}

int Open(const char* path, fuse_file_info* fi) {
    Wait();
    const int fd = openat(sourceFd, Rel(path), fi->flags | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -errno;
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
}

int Create(const char* path, mode_t mode, fuse_file_info* fi) {
    Wait();
    const int fd = openat(sourceFd, Rel(path), fi->flags | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return -errno;
    if (giveToCaller) {
        const fuse_context* caller = fuse_get_context();
        if (fchown(fd, caller->uid, caller->gid) != 0) {
            const int error = errno;
            close(fd);
            unlinkat(sourceFd, Rel(path), 0);
            return -error;
        }
    }
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
}

int Read(const char*, char* buf, size_t size, off_t offset, fuse_file_info* fi) {
    Wait();
    const ssize_t n = pread(static_cast<int>(fi->fh), buf, size, offset);
    return n < 0 ? -errno : static_cast<int>(n);
}

int Write(const char*, const char* buf, size_t size, off_t offset, fuse_file_info* fi) {
    Wait();
    const ssize_t n = pwrite(static_cast<int>(fi->fh), buf, size, offset);
    return n < 0 ? -errno : static_cast<int>(n);
}

int StatFs(const char*, struct statvfs* st) {
    Wait();
    return Result(fstatvfs(sourceFd, st));
}

int Release(const char*, fuse_file_info* fi) {
    Wait();
    close(static_cast<int>(fi->fh));
    return 0;
}

int FSync(const char*, int dataOnly, fuse_file_info* fi) {
    Wait();
    const int fd = static_cast<int>(fi->fh);
    return Result(dataOnly ? fdatasync(fd) : fsync(fd));
}

int SetXAttr(const char* path, const char* name, const char* value, size_t size, int flags) {
    Wait();
    return Result(lsetxattr(Full(path).c_str(), name, value, size, flags));
}

int GetXAttr(const char* path, const char* name, char* value, size_t size) {
    Wait();
    const ssize_t n = lgetxattr(Full(path).c_str(), name, value, size);
    return n < 0 ? -errno : static_cast<int>(n);
}

int ListXAttr(const char* path, char* list, size_t size) {
    Wait();
    const ssize_t n = llistxattr(Full(path).c_str(), list, size);
    return n < 0 ? -errno : static_cast<int>(n);
}

int RemoveXAttr(const char* path, const char* name) {
    Wait();
    return Result(lremovexattr(Full(path).c_str(), name));
}

int OpenDir(const char* path, fuse_file_info* fi) {
    Wait();
    const int fd = openat(sourceFd, Rel(path), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -errno;
    auto* folder = new Folder;
    folder->dir = fdopendir(fd);
    if (!folder->dir) {
        const int error = errno;
        close(fd);
        delete folder;
        return -error;
    }
    fi->fh = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(folder));
    return 0;
}

// Hands over entries from offset on until the kernel's buffer is full, so that each buffer the
// kernel asks for is a request of its own.
int ReadDir(const char*, void* buf, fuse_fill_dir_t fill, off_t offset, fuse_file_info* fi,
            fuse_readdir_flags) {
    Wait();
    Folder* folder = FolderOf(fi);
    if (offset != folder->offset) {
        seekdir(folder->dir, offset);
        folder->entry = nullptr;
        folder->offset = offset;
    }
    for (;;) {
        if (!folder->entry) {
            errno = 0;
            folder->entry = readdir(folder->dir);
            if (!folder->entry) return -errno;
        }
        struct stat st {};
        st.st_ino = folder->entry->d_ino;
        st.st_mode = static_cast<mode_t>(folder->entry->d_type) << 12;
        const off_t next = telldir(folder->dir);
        if (fill(buf, folder->entry->d_name, &st, next, static_cast<fuse_fill_dir_flags>(0))) {
            return 0;
        }
        folder->entry = nullptr;
        folder->offset = next;
    }
}

int ReleaseDir(const char*, fuse_file_info* fi) {
    Wait();
    Folder* folder = FolderOf(fi);
    closedir(folder->dir);
    delete folder;
    return 0;
}

int FSyncDir(const char*, int dataOnly, fuse_file_info* fi) {
    Wait();
    const int fd = dirfd(FolderOf(fi)->dir);
    return Result(dataOnly ? fdatasync(fd) : fsync(fd));
}

fuse_operations Operations() {
    fuse_operations ops{};
    ops.init = Init;
    ops.getattr = GetAttr;
    ops.access = Access;
    ops.readlink = ReadLink;
    ops.mknod = MkNod;
    ops.mkdir = MkDir;
    ops.unlink = Unlink;
    ops.rmdir = RmDir;
    ops.symlink = SymLink;
    ops.rename = Rename;
    ops.link = Link;
    ops.chmod = ChMod;
    ops.chown = ChOwn;
    ops.truncate = Truncate;
    ops.utimens = UTimeNs;
    ops.open = Open;
    ops.create = Create;
    ops.read = Read;
    ops.write = Write;
    ops.statfs = StatFs;
    ops.release = Release;
    ops.fsync = FSync;
    ops.setxattr = SetXAttr;
    ops.getxattr = GetXAttr;
    ops.listxattr = ListXAttr;
    ops.removexattr = RemoveXAttr;
    ops.opendir = OpenDir;
    ops.readdir = ReadDir;
    ops.releasedir = ReleaseDir;
    ops.fsyncdir = FSyncDir;
    return ops;
}

const fuse_opt kOptions[] = {
    {"--delay=%u", offsetof(Settings, delay), 0},
    {"delay=%u", offsetof(Settings, delay), 0},
    {"--requests=%s", offsetof(Settings, requests), 0},
    FUSE_OPT_END,
};

// The first argument that is no option is SOURCE; the rest go to FUSE.
int TakeSource(void* data, const char* arg, int key, fuse_args*) {
    auto* s = static_cast<Settings*>(data);
    if (key == FUSE_OPT_KEY_NONOPT && !s->source) {
        s->source = strdup(arg);
        return 0;
    }
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    fuse_args args = FUSE_ARGS_INIT(argc, argv);
    if (fuse_opt_parse(&args, &settings, kOptions, TakeSource) != 0) return 2;
    if (!settings.source) {
        std::fprintf(stderr,
                     "usage: %s [--delay=US | -o delay=US] SOURCE MOUNTPOINT [FUSE options]\n",
                     argv[0]);
        return 2;
    }
    char* real = realpath(settings.source, nullptr);
    sourceFd = real ? open(real, O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (sourceFd < 0) {
        std::fprintf(stderr, "delayfs: %s: %s\n", settings.source, std::strerror(errno));
        return 1;
    }
    sourcePath = real;
    std::free(real);
    giveToCaller = geteuid() == 0;
    umask(0);  // the caller's umask is applied by the kernel already
    const fuse_operations ops = Operations();
    const int rc = fuse_main(args.argc, args.argv, &ops, nullptr);
    fuse_opt_free_args(&args);
    if (settings.requests) {
        if (FILE* out = std::fopen(settings.requests, "w")) {
            std::fprintf(out, "%lu\n", served.load());
            std::fclose(out);
        }
    }
    return rc;
}
