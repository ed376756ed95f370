// Lines shaped like those of a run's log, for the tests of the log pane and of its text.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace zendra {

inline std::string logLine(size_t i) {
    const std::string n = std::to_string(i);
    switch (i % 3) {
        case 0:
            return "Examining folder:\t/home/u/wc/src/dir" + n + "\r\n";
        case 1:
            return "\tDeleted:\t/home/u/wc/src/.#x" + n + ".c.1.2\r\n";
        default:
            return "\tRemoved:\t/home/u/wc/src/f" + n + ".c\r\n";
    }
}

inline size_t newlines(std::string_view s) {
    return static_cast<size_t>(std::count(s.begin(), s.end(), '\n'));
}

}  // namespace zendra
