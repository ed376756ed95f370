// What zendra-cvs needs of its platform beside the engine's Disk: whether a standard stream is a
// terminal and how wide it is, the file the log goes to and its line ends. platform_posix.cpp and
// platform_win32.cpp implement it; stop_signals.h tells of Ctrl-C.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace zendra::cli {

// Makes the console show the program's text as it is written: on Windows, where the active code
// page is UTF-8, the console's output code page becomes UTF-8 too until the program ends. Nothing
// elsewhere.
void SetUpConsole();

// Whether fd is a terminal (on Windows, a console).
bool IsTerminal(int fd);

// The width of the terminal fd in columns; 0 when it cannot be told.
int TerminalColumns(int fd);

// Writes all of bytes to the descriptor fd, through interruptions and short writes: on POSIX with
// the engine's WriteAll, a descriptor being its NativeFile; on Windows through the C runtime, whose
// text mode gives the standard streams their CR LF (the engine's WriteAll takes a handle there,
// and writes bytes as they are).
std::error_code WriteOut(int fd, std::string_view bytes);

// Creates or empties the file at path for the log, which takes the bytes written to it as they
// are; its descriptor, or -1 with error set.
int CreateLogFile(const std::string& path, std::error_code& error);

// Appends the log's text, whose lines end with CR LF as the wizard's pane has them, to out with
// the system's line ends: CR LF on Windows, LF elsewhere.
void AppendWithSystemLineEnds(std::string& out, std::string_view text);

// The help's text in this system's terms. On Windows, Ctrl+C and Ctrl+Break take the place of
// SIGINT and SIGTERM, and the manual is zendra-cvs.txt in the program's folder, where the
// installer puts it, in the place of the manual page; elsewhere the text is left as it is.
std::string ForThisSystem(std::string text);

}  // namespace zendra::cli
