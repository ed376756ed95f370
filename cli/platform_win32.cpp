#include "platform.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "disk.h"

namespace zendra::cli {
namespace {

HANDLE HandleOf(int fd) {
    const intptr_t handle = _get_osfhandle(fd);
    return handle == -1 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(handle);
}

// The console's output code page as the program found it, given back as it ends.
class ConsoleCodePage {
public:
    void Set(UINT codePage) {
        const UINT was = GetConsoleOutputCP();
        if (was != 0 && was != codePage && SetConsoleOutputCP(codePage)) m_restore = was;
    }
    ~ConsoleCodePage() {
        if (m_restore != 0) SetConsoleOutputCP(m_restore);
    }

private:
    UINT m_restore = 0;
};

ConsoleCodePage g_consoleCodePage;

}  // namespace

void SetUpConsole() {
    // The program's text is in the active code page; a console shows the OEM one unless told.
    // Only UTF-8 is set: with a legacy ANSI code page, the console stays as it was.
    if (GetACP() == CP_UTF8) g_consoleCodePage.Set(CP_UTF8);
}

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

std::error_code WriteOut(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const unsigned want = static_cast<unsigned>(std::min<size_t>(bytes.size(), 1u << 30));
        const int put = _write(fd, bytes.data(), want);
        if (put < 0) return {errno, std::generic_category()};
        if (put == 0) return std::make_error_code(std::errc::io_error);
        bytes.remove_prefix(static_cast<size_t>(put));
    }
    return {};
}

int CreateLogFile(const std::string& path, std::error_code& error) {
    // A reparse point at that name (a symbolic link) is opened itself, never followed, and
    // refused: one planted there would have the log overwrite, or create, whatever it leads to.
    const HANDLE handle =
        CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = {static_cast<int>(GetLastError()), std::system_category()};
        return -1;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) {
        error = {static_cast<int>(GetLastError()), std::system_category()};
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        error = MakeError(DiskError::kIsLink);
    } else if (!SetEndOfFile(handle)) {  // emptied
        error = {static_cast<int>(GetLastError()), std::system_category()};
    }
    // In binary mode: the log's lines end in CR LF already.
    const int fd = error ? -1 : _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (fd < 0) {
        if (!error) error = {errno, std::generic_category()};
        CloseHandle(handle);
    }
    return fd;
}

void AppendWithSystemLineEnds(std::string& out, std::string_view text) {
    out.append(text);
}

std::string ForThisSystem(std::string text) {
    const auto replaceAll = [&text](std::string_view from, const std::string& to) {
        for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
            text.replace(at, from.size(), to);
    };
    replaceAll("SIGINT or SIGTERM", "Ctrl+C or Ctrl+Break");
    char program[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
    std::string folder(program, length > 0 && length < MAX_PATH ? length : 0);
    const size_t slash = folder.find_last_of('\\');
    folder.resize(slash == std::string::npos ? 0 : slash + 1);  // with its backslash
    replaceAll("See zendra-cvs(1) for", "See " + folder + "zendra-cvs.txt for");
    return text;
}

}  // namespace zendra::cli
