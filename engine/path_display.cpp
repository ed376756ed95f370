#include "path_display.h"

namespace zendra {
namespace {

// C0 controls and DEL.
bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// Whether the valid UTF-8 sequence at the start of text, of that length, is a C1 control or a
// line or paragraph separator: characters that break or steer a line as a control does.
bool IsWideControl(std::string_view text, size_t length) {
    const auto b0 = static_cast<unsigned char>(text[0]);
    const auto b1 = static_cast<unsigned char>(text[1]);
    if (length == 2) return b0 == 0xC2 && b1 <= 0x9F;  // U+0080 to U+009F
    const auto b2 = static_cast<unsigned char>(text[2]);
    return length == 3 && b0 == 0xE2 && b1 == 0x80 && (b2 == 0xA8 || b2 == 0xA9);
}

void AppendHex(std::string& out, unsigned char c) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
}

// A control character by the escapes both systems use for it.
void AppendControl(std::string& out, unsigned char c) {
    if (c == '\n') {
        out += "\\n";
    } else if (c == '\r') {
        out += "\\r";
    } else if (c == '\t') {
        out += "\\t";
    } else {
        AppendHex(out, c);
    }
}

// Windows: the bytes as they are, but for the controls no name there holds.
void AppendWindowsPath(std::string& out, std::string_view path) {
    for (const char c : path) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20) {
            AppendControl(out, b);
        } else {
            out += c;
        }
    }
}

}  // namespace

size_t Utf8SequenceLength(std::string_view text) {
    if (text.empty()) return 0;
    const auto b0 = static_cast<unsigned char>(text[0]);
    if (b0 < 0x80) return 1;
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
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
    if (text.size() < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) return 0;
    }
    return length;
}

void AppendPath(std::string& out, std::string_view path, PathDisplay display, PathSystem system) {
    if (system == PathSystem::kWindows) {
        AppendWindowsPath(out, path);
        return;
    }
    out.reserve(out.size() + path.size());
    for (size_t i = 0; i < path.size();) {
        // Printable ASCII, the most of any path, in one piece.
        size_t plain = i;
        while (plain < path.size() && path[plain] >= 0x20 && path[plain] < 0x7F &&
               path[plain] != '\\')
            ++plain;
        if (plain > i) {
            out.append(path.substr(i, plain - i));
            i = plain;
            continue;
        }
        const auto c = static_cast<unsigned char>(path[i]);
        if (c == '\\') {
            out += "\\\\";
        } else if (IsControl(c)) {
            AppendControl(out, c);
        } else {
            const std::string_view rest = path.substr(i);
            const size_t length = Utf8SequenceLength(rest);
            if (length > 0 && IsWideControl(rest, length)) {
                for (size_t k = 0; k < length; ++k)
                    AppendHex(out, static_cast<unsigned char>(rest[k]));
            } else if (length > 0) {
                out.append(rest.substr(0, length));
            } else if (display == PathDisplay::kLog) {
                AppendHex(out, c);
            } else {
                out += static_cast<char>(c);
            }
            i += length > 0 ? length : 1;
            continue;
        }
        ++i;
    }
}

std::string ShowPath(std::string_view path, PathDisplay display, PathSystem system) {
    std::string out;
    AppendPath(out, path, display, system);
    return out;
}

}  // namespace zendra
