/*
 * Renders a path for the log or a terminal. AppendPath asks IsPlain whether the path needs
 * escaping at all, and if not appends it unchanged. Otherwise it walks byte by byte, escaping
 * backslashes, control characters and, for the log, bytes outside a valid UTF-8 sequence.
 * Utf8SequenceLength makes that UTF-8 check for both. Because backslashes are doubled only in an
 * escaped path, a written "\t" there can never be mistaken for a real backslash followed by t.
 */
#include "path_display.h"

namespace zendra {
namespace {

// The C0 range and DEL; bytes from 0x80 up are left to the UTF-8 check.
bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// Whether path shows as it is.
bool IsPlain(std::string_view path, PathDisplay display) {
    // i moves by one for ASCII and by a whole sequence for valid UTF-8, so continuation bytes are
    // never tested on their own.
    for (size_t i = 0; i < path.size();) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (c < 0x80) {
            if (IsControl(c)) return false;
            ++i;
            continue;
        }
        // A terminal takes any high byte as it is, so for it only a control character makes a path
        // not plain.
        if (display == PathDisplay::kTerminal) {
            ++i;
            continue;
        }
        const size_t length = Utf8SequenceLength(path.substr(i));
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// Writes a byte as \x and two uppercase hex digits; e.g. 0x1B gives \x1B.
void AppendHex(std::string& out, unsigned char c) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
}

}  // namespace

size_t Utf8SequenceLength(std::string_view text) {
    if (text.empty()) return 0;
    const auto b0 = static_cast<unsigned char>(text[0]);
    if (b0 < 0x80) return 1;
    size_t length;
    // Only the second byte has narrower bounds; every later continuation byte must lie in 0x80 to
    // 0xBF.
    unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
    // Lead bytes 0xC0, 0xC1 and 0xF5 up, and lone continuation bytes, give 0. E.g. ED A0 80 fails,
    // since 0xA0 is above the 0x9F limit set for 0xED.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0) low = 0xA0;   // no overlong forms
        if (b0 == 0xED) high = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0) low = 0x90;   // no overlong forms
        if (b0 == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut short by the end of text is invalid, so a truncated tail is escaped byte by
    // byte.
    if (text.size() < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) return 0;
    }
    return length;
}

void AppendPath(std::string& out, std::string_view path, PathDisplay display) {
    if (IsPlain(path, display)) {
        out.append(path);
        return;
    }
    for (size_t i = 0; i < path.size();) {
        const auto c = static_cast<unsigned char>(path[i]);
        // The backslash is doubled so that each escape written below can be told apart from path
        // text.
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (IsControl(c)) {
            AppendHex(out, c);
        } else if (c >= 0x80 && display == PathDisplay::kLog) {
            const size_t length = Utf8SequenceLength(path.substr(i));
            if (length == 0) {
                AppendHex(out, c);
            } else {
                out.append(path.substr(i, length));
                i += length;
                continue;
            }
        } else {
            // Printable ASCII, and in terminal mode any high byte, go out as they are.
            out += static_cast<char>(c);
        }
        ++i;
    }
}

std::string ShowPath(std::string_view path, PathDisplay display) {
    std::string out;
    AppendPath(out, path, display);
    return out;
}

}  // namespace zendra
