#include "platform.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>

namespace zendra::cli {
namespace {

HANDLE HandleOf(int fd) {
    const intptr_t handle = _get_osfhandle(fd);
    return handle == -1 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(handle);
}

}  // namespace

bool IsTerminal(int fd) {
    // A console, not any character device (_isatty says yes to NUL too).
    DWORD mode = 0;
    return GetConsoleMode(HandleOf(fd), &mode) != 0;
}

int TerminalColumns(int fd) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(HandleOf(fd), &info)) return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

int CreateLogFile(const std::string& path, std::error_code& error) {
    // In binary mode: the log's lines end in CR LF already.
    const int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                         _S_IREAD | _S_IWRITE);
    if (fd < 0) error = {errno, std::generic_category()};
    return fd;
}

}  // namespace zendra::cli
