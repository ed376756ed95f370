/*
 * Builds and inspects temporary trees with POSIX calls. TempDir makes a unique folder with mkdtemp
 * and removes it through RemoveTree. RemoveTree walks the tree with one open folder descriptor at
 * a time and relative calls, so depth and path length do not limit it, and it gives folders their
 * permissions back on the way down. TreeState and ListTree describe a tree so it can be compared
 * before and after a run. MakeDeepChain and CountDeepChain build and count chains of one repeated
 * folder name, level by level through open descriptors.
 */
#include "temp_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace zendra::test {
namespace {

// Removes the entries of the open folder fd that are not folders; returns the names of those
// that are.
std::vector<std::string> RemoveFiles(int fd) {
    std::vector<std::string> folders;
    // The listing uses a copy of fd because closedir closes the descriptor it is given, and fd
    // must stay open for fstatat and unlinkat and for the caller.
    const int listing = dup(fd);
    DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0) close(listing);
        return folders;
    }
    while (const dirent* d = readdir(dir)) {
        const std::string name = d->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        // AT_SYMLINK_NOFOLLOW makes a link to a folder count as a file, so the link is unlinked
        // and never entered. An entry that cannot be examined is also treated as a file.
        if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
            folders.push_back(name);
        } else {
            // A failure here is ignored. The entry stays, and removing the folder that holds it
            // fails later as well.
            unlinkat(fd, name.c_str(), 0);
        }
    }
    closedir(dir);
    return folders;
}

// Removes everything below the open folder fd, and closes it. One descriptor at a time and no
// recursion, so that trees of any depth go: the way back up is "..".
void RemoveBelow(int fd) {
    // For each level from the top down, pending holds the subfolders not yet visited.
    // pending.back() belongs to the folder fd is open on.
    std::vector<std::vector<std::string>> pending{RemoveFiles(fd)};  // subfolders, per level
    std::vector<std::string> names;  // the path from the first folder down to fd
    for (;;) {
        if (!pending.back().empty()) {
            const std::string name = std::move(pending.back().back());
            pending.back().pop_back();
            // Each folder gets owner rwx before it is opened, so a folder a test made unreadable
            // or unwritable can still be listed and emptied.
            fchmodat(fd, name.c_str(), 0700, 0);
            const int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (sub < 0) {
                // A subfolder that cannot be opened is only given to rmdir, which succeeds only if
                // it is already empty.
                unlinkat(fd, name.c_str(), AT_REMOVEDIR);
                continue;
            }
            close(fd);
            fd = sub;
            names.push_back(name);
            pending.push_back(RemoveFiles(fd));
            continue;
        }
        // The current level is done, so the walk climbs to the parent and removes this folder by
        // name. At a/b with names {a, b}: open "..", which is a, remove b, and names becomes {a}.
        pending.pop_back();
        // When the top list is used up, fd is the folder the caller passed. It is closed here, and
        // the caller removes it.
        if (pending.empty()) break;
        // Climbing through ".." needs no path, so a tree of any depth can be left the way it was
        // entered.
        const int parent = openat(fd, "..", O_RDONLY | O_DIRECTORY);
        close(fd);
        if (parent < 0) return;
        fd = parent;
        unlinkat(fd, names.back().c_str(), AT_REMOVEDIR);
        names.pop_back();
    }
    close(fd);
}

// Opens the folder at depth levels of name below root, or -1.
int OpenChainLevel(int fd, const std::string& name) {
    // A link in place of a level fails to open rather than being followed.
    return openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
}

void WriteAt(int dirFd, const char* name, const std::string& bytes) {
    const int fd = openat(dirFd, name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw std::runtime_error(std::string("cannot create ") + name);
    // A single write call; a short write counts as failure.
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error(std::string("cannot write ") + name);
    close(fd);
}

std::string ReadAt(int dirFd, const char* name) {
    const int fd = openat(dirFd, name, O_RDONLY);
    if (fd < 0) return std::string();
    std::string bytes;
    char chunk[4096];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, static_cast<size_t>(got));
    close(fd);
    return bytes;
}

}  // namespace

TempDir::TempDir(const std::string& parent) {
    const fs::path base = parent.empty() ? fs::temp_directory_path() : fs::path(parent);
    std::string pattern = (base / "zendra-test-XXXXXX").string();
    // mkdtemp replaces the six Xs in place with a unique suffix and creates the folder with mode
    // 0700.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    RemoveTree(m_path);
}

std::string TempDir::operator/(const std::string& relative) const {
    return m_path + "/" + relative;
}

void RemoveTree(const std::string& path) {
    // The root's permissions are restored first so that it can be opened and emptied. RemoveBelow
    // closes fd itself.
    chmod(path.c_str(), 0700);
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd >= 0) RemoveBelow(fd);
    rmdir(path.c_str());
}

void WriteFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    // Missing parents are created first, and trunc makes an existing file hold exactly the new
    // bytes.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

void WriteFile(const std::string& path, const std::string& bytes, mode_t mode) {
    WriteFile(path, bytes);
    if (chmod(path.c_str(), mode) != 0) throw std::runtime_error("cannot chmod " + path);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened gives no characters, so the result is empty, as for an empty
    // file.
    text << in.rdbuf();
    return text.str();
}

void MakeDirs(const std::string& path) {
    fs::create_directories(path);
}

bool Exists(const std::string& path) {
    struct stat st;
    // lstat is used, so a dangling link still exists.
    return lstat(path.c_str(), &st) == 0;
}

void MakeReadOnly(const std::string& path) {
    if (chmod(path.c_str(), 0444) != 0) throw std::runtime_error("cannot chmod " + path);
}

void MakeHardLink(const std::string& existing, const std::string& path) {
    if (link(existing.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot link " + path);
}

mode_t ModeOf(const std::string& path) {
    struct stat st;
    // 0 can only mean no entry, because every existing entry has type bits set.
    return lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

std::string TreeState(const std::string& root) {
    std::vector<std::string> lines;
    auto describe = [&](const fs::path& path) {
        struct stat st;
        std::ostringstream line;
        // Each line starts with the path relative to root, and the root itself becomes ".".
        line << path.lexically_relative(root).string() << ' ';
        if (lstat(path.c_str(), &st) != 0) {
            line << "gone";
        } else {
            // The line holds the mode in octal, the owner and group, and the modification time in
            // nanoseconds, so a touch that keeps the content still changes the state.
            line << std::oct << st.st_mode << std::dec << ' ' << st.st_uid << ' ' << st.st_gid
                 << ' ' << st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
            // Regular files add their bytes and links their target, read without following the
            // link. Folders give only their metadata.
            if (S_ISREG(st.st_mode)) line << " [" << ReadFile(path.string()) << ']';
            if (S_ISLNK(st.st_mode)) line << " -> " << fs::read_symlink(path).string();
        }
        lines.push_back(line.str());
    };
    describe(root);
    // recursive_directory_iterator does not enter linked folders by default, so each link is
    // described once, not the contents behind it.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        describe(entry.path());
    }
    // Sorting makes the text independent of the order of iteration.
    std::sort(lines.begin(), lines.end());
    std::string state;
    for (const std::string& line : lines)
        state += line + "\n";
    return state;
}

std::vector<std::string> ListTree(const std::string& root) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string name = entry.path().lexically_relative(root).string();
        // is_directory follows links, so the symlink check keeps a link to a folder without the
        // trailing "/".
        if (entry.is_directory() && !entry.is_symlink()) name += "/";
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void MakeDeepChain(const std::string& root, int depth, const std::string& name,
                   const std::string& rootContent, int rootEvery) {
    MakeDirs(root);
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    // Each level is made and entered relative to its open parent, so no path longer than one name
    // is ever passed.
    for (int level = 0; level < depth && fd >= 0; ++level) {
        // EEXIST is accepted, so a chain that already exists in part can be built further.
        if (mkdirat(fd, name.c_str(), 0755) != 0 && errno != EEXIST)
            throw std::runtime_error("mkdirat failed");
        const int next = OpenChainLevel(fd, name);
        close(fd);
        fd = next;
        if (fd < 0) throw std::runtime_error("cannot open a level of the chain");
        WriteAt(fd, ".#.t", "x");
        // Counts from the bottom: with depth 5 and rootEvery 2, levels 4, 2 and 0 get a Root, and
        // the deepest always gets one.
        if (!rootContent.empty() && (depth - 1 - level) % rootEvery == 0) {
            mkdirat(fd, "CVS", 0755);
            const int cvs = OpenChainLevel(fd, "CVS");
            WriteAt(cvs, "Root", rootContent);
            close(cvs);
        }
    }
    if (fd >= 0) close(fd);
}

ChainCount CountDeepChain(const std::string& root, const std::string& name,
                          const std::string& content) {
    ChainCount count;
    int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
    // Stops at the first level that cannot be opened. Each step closes the parent whether or not
    // the child opened.
    for (;;) {
        const int next = OpenChainLevel(fd, name);
        close(fd);
        if (next < 0) break;
        fd = next;
        ++count.levels;
        struct stat st;
        if (fstatat(fd, ".#.t", &st, AT_SYMLINK_NOFOLLOW) == 0) ++count.temporaries;
        const int cvs = OpenChainLevel(fd, "CVS");
        if (cvs >= 0) {
            // A Root counts only when its bytes match content exactly. A missing one reads as
            // empty.
            if (ReadAt(cvs, "Root") == content) ++count.roots;
            close(cvs);
        }
    }
    return count;
}

}  // namespace zendra::test
