// How a path shows in a log, so that one entry is always one line and two names never look
// alike. A path that holds no control character (and, for a log, no byte that is not UTF-8) shows
// as it is. In any other path a backslash shows as "\\", a line feed, carriage return and tab as
// "\n", "\r" and "\t", any other control character as "\xNN", and, for a log, every byte that is
// not part of valid UTF-8 as "\xNN" too.
#pragma once

#include <string>
#include <string_view>

namespace zendra {

enum class PathDisplay {
    kLog,       // for the log: the result is always valid UTF-8
    kTerminal,  // for a terminal: bytes that are not UTF-8 go out as they are
};

void AppendPath(std::string& out, std::string_view path, PathDisplay display = PathDisplay::kLog);
std::string ShowPath(std::string_view path, PathDisplay display = PathDisplay::kLog);

// The length of the valid UTF-8 sequence at the start of text, 0 when there is none.
size_t Utf8SequenceLength(std::string_view text);

}  // namespace zendra
