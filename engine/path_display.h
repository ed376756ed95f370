// How a path shows in a log and on a terminal: one entry is always one line, and two different
// paths never show alike.
//
// Where the separator is "/" (POSIX), a name holds any byte but "/" and NUL. There a backslash
// always shows as "\\"; a line feed, carriage return and tab as "\n", "\r" and "\t"; any other
// control character, and in UTF-8 a C1 control (U+0080 to U+009F) or the line and paragraph
// separators (U+2028, U+2029), as "\xNN" for each of its bytes; for a log, every byte that is not
// part of valid UTF-8 as "\xNN" too. Everything else shows as it is. As a backslash never shows
// alone, each shown form stands for one path only.
//
// Where the separator is "\" (Windows), names are text in the system's ANSI code page and hold no
// control character: a path shows as it is, in the bytes of that code page, which are what the
// log and the terminal hold there. A control character, which only a path typed by the user can
// hold, still shows as "\n", "\r", "\t" or "\xNN", so that the path stays on its line.
#pragma once

#include <string>
#include <string_view>

#include "disk.h"

namespace zendra {

enum class PathDisplay {
    kLog,       // for the log: on POSIX, the result is always valid UTF-8
    kTerminal,  // for a terminal: bytes that are not UTF-8 go out as they are
};

// Whose names a path holds.
enum class PathSystem {
    kPosix,    // any bytes; "/" the separator
    kWindows,  // text in the ANSI code page, no control characters; "\" the separator
};
inline constexpr PathSystem kThisSystem =
    kPathSeparator == '\\' ? PathSystem::kWindows : PathSystem::kPosix;

void AppendPath(std::string& out, std::string_view path, PathDisplay display = PathDisplay::kLog,
                PathSystem system = kThisSystem);
std::string ShowPath(std::string_view path, PathDisplay display = PathDisplay::kLog,
                     PathSystem system = kThisSystem);

// The length of the valid UTF-8 sequence at the start of text, 0 when there is none.
size_t Utf8SequenceLength(std::string_view text);

}  // namespace zendra
