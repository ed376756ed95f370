#include "platform.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "disk.h"
#include "temp_file.h"

namespace zendra::cli {

void SetUpConsole() {}

bool IsTerminal(int fd) {
    return isatty(fd) == 1;
}

int TerminalColumns(int fd) {
    winsize size{};
    return ioctl(fd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

std::error_code WriteOut(int fd, std::string_view bytes) {
    return WriteAll(fd, bytes);
}

int CreateLogFile(const std::string& path, std::error_code& error) {
    // A link at that name is never followed: in a folder others may write, one planted there
    // would have the log overwrite, or create, whatever it leads to.
    const int fd =
        open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int saved = errno;
        struct stat st;
        if (saved == ELOOP && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            error = MakeError(DiskError::kIsLink);
        } else {
            error = {saved, std::system_category()};
        }
    }
    return fd;
}

void AppendWithSystemLineEnds(std::string& out, std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const size_t cr = text.find("\r\n", at);
        const size_t end = cr == std::string_view::npos ? text.size() : cr;
        out.append(text.substr(at, end - at));
        if (cr == std::string_view::npos) break;
        out += '\n';
        at = cr + 2;
    }
}

std::string ForThisSystem(std::string text) {
    return text;
}

}  // namespace zendra::cli
