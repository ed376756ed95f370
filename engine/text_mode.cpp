#include "text_mode.h"

namespace zendra {

std::string FromTextMode(std::string raw) {
    // Only the last line feed of a first line can follow a carriage return, but convert every
    // pair so that the function holds for any text.
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        out += raw[i];
    }
    return out;
}

}  // namespace zendra
