#include "bare_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace zendra::bench {

void BareWalk::Walk(std::string& path) {
    ++folders;
    DIR* dir = opendir(path.c_str());
    if (!dir) return;
    const size_t base = path.size();
    while (const dirent* e = readdir(dir)) {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        path.resize(base);
        path += '/';
        path += name;
        if (e->d_type == DT_DIR) {
            if (operation == 0 && strcasecmp(name, "cvs") == 0) {
                Rewrite(path + "/Root");
            } else {
                Walk(path);
            }
        } else if (operation == 0) {
            if (strcasecmp(name, "root") == 0 && path.size() >= 8 &&
                strcasecmp(path.c_str() + path.size() - 8, "cvs/root") == 0) {
                Rewrite(path);
            }
        } else if (std::strncmp(name, ".#.", 3) == 0) {
            if (unlink(path.c_str()) == 0)
                ++done;
            else
                ++errors;
        }
    }
    path.resize(base);
    closedir(dir);
}

void BareWalk::Rewrite(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    char buf[4096];
    ssize_t got = read(fd, buf, sizeof buf);
    close(fd);
    std::string line(buf, got > 0 ? static_cast<size_t>(got) : 0);
    const size_t lf = line.find('\n');
    if (lf != std::string::npos) {
        line.resize(lf + 1);
        if (lf > 0 && line[lf - 1] == '\r') line.erase(lf - 1, 1);
    }
    if (line != currentRoot) {
        ++skipped;
        return;
    }
    std::string temp = path.substr(0, path.rfind('/') + 1) + ".#.Root.XXXXXX";
    fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        ++errors;
        return;
    }
    bool ok = write(fd, newRoot.data(), newRoot.size()) == static_cast<ssize_t>(newRoot.size());
    ok = fchmod(fd, 0644) == 0 && ok;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), path.c_str()) == 0;
    if (ok)
        ++done;
    else
        ++errors;
}

}  // namespace zendra::bench
