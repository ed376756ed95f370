/*
 * Builds benchmark working copies with POSIX calls: MakeTree lays out categories of packages, each
 * with CVS admin files, four data files, files/ and patches/ subfolders, and temporaries in every
 * 20th package. RestoreTemporaries repeats MakeTree's package numbering, so it needs the same
 * TreeShape to find the same folders. MakeDeepTree builds one nested chain instead. Any failing
 * mkdir or write throws std::runtime_error, so the target folder must not exist yet.
 */
#include "synthetic_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace zendra::bench {
namespace {

void Dir(const std::string& path) {
    if (mkdir(path.c_str(), 0755) != 0) throw std::runtime_error("mkdir " + path);
}

void File(const std::string& path, const std::string& bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A short write counts as a failure just like an error.
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        throw std::runtime_error("write " + path);
    }
    close(fd);
}

std::string PackageName(int category, int package) {
    char name[64];
    // package is the running count over all categories, not reset per category: with 200 packages
    // a category, c=2 and p=5 give "cat002/pkg00405".
    std::snprintf(name, sizeof name, "cat%03d/pkg%05d", category, package);
    return name;
}

}  // namespace

long MakeTree(const std::string& dir, const TreeShape& shape) {
    long entries = 0;
    long roots = 0;
    Dir(dir);
    auto admin = [&](const std::string& folder, const std::string& module) {
        Dir(folder + "/CVS");
        // roots counts every admin call, including the top folder and the files/ and patches/
        // subfolders, so CR LF marks every 50th CVS folder (calls 49, 99, ...), not every 50th
        // package.
        const bool crlf = roots++ % 50 == 49;
        File(folder + "/CVS/Root", kOldRoot + (crlf ? "\r\n" : "\n"));
        File(folder + "/CVS/Repository", "ports/" + module + "\n");
        File(folder + "/CVS/Entries", "/Makefile/1.12/Mon Jan  1 00:00:00 2001//\nD\n");
        // The CVS folder plus its three files.
        entries += 4;
    };
    admin(dir, "ports");  // the top of a checkout has its CVS folder too
    int package = 0;
    for (int c = 0; c < shape.categories; ++c) {
        char cat[32];
        std::snprintf(cat, sizeof cat, "/cat%03d", c);
        Dir(dir + cat);
        ++entries;
        for (int p = 0; p < shape.packagesPerCategory; ++p, ++package) {
            const std::string name = PackageName(c, package);
            const std::string pkg = dir + "/" + name;
            Dir(pkg);
            ++entries;
            admin(pkg, name);
            for (const char* file : {"Makefile", "distinfo", "pkg-descr", "pkg-plist"}) {
                File(pkg + "/" + file, "# " + name + "\n");
                ++entries;
            }
            for (const char* sub : {"files", "patches"}) {
                Dir(pkg + "/" + sub);
                ++entries;
                admin(pkg + "/" + sub, name + "/" + sub);
                File(pkg + "/" + sub + "/" + (sub[0] == 'f' ? "pkg-message" : "patch-Makefile"),
                     "x\n");
                ++entries;
            }
            // Packages 19, 39, 59, ... by running count.
            if (package % 20 == 19) {
                for (const char* temp : {".#.cvsignore.1.2", ".#.", ".#Makefile.1.3"}) {
                    File(pkg + "/" + temp, "leftover\n");
                    ++entries;
                }
            }
        }
    }
    return entries;
}

void RestoreTemporaries(const std::string& dir, const TreeShape& shape) {
    int package = 0;
    for (int c = 0; c < shape.categories; ++c) {
        for (int p = 0; p < shape.packagesPerCategory; ++p, ++package) {
            if (package % 20 != 19) continue;
            const std::string pkg = dir + "/" + PackageName(c, package);
            // Writes only the first two of the three names MakeTree leaves in these packages.
            for (const char* temp : {".#.cvsignore.1.2", ".#."})
                File(pkg + "/" + temp, "leftover\n");
        }
    }
}

long MakeDeepTree(const std::string& dir, int depth) {
    long entries = 0;
    std::string path = dir;
    Dir(path);
    for (int i = 0; i < depth; ++i) {
        // Each level adds the temporary, CVS, CVS/Root and the next "d"; the top folder itself is
        // not counted, and the innermost "d" stays empty.
        File(path + "/.#.t", "x");
        Dir(path + "/CVS");
        File(path + "/CVS/Root", kOldRoot + "\n");
        path += "/d";
        Dir(path);
        entries += 4;
    }
    return entries;
}

}  // namespace zendra::bench
