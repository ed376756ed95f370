// How a path shows: for any bytes, in the log and on a terminal, the shown form is one line, the
// log's is valid UTF-8, and the path can be had back from it, so that two different paths never
// show alike (checked directly too, on the two paths the input holds). With Windows' rules a path
// without control characters shows as it is.
//
// Input: a path, or two paths separated by a NUL byte.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "path_display.h"

namespace {

using zendra::PathDisplay;
using zendra::PathSystem;
using zendra::ShowPath;

// The path a shown form stands for, by the escapes of POSIX's rules; nothing when it is no
// shown form.
std::optional<std::string> PathOf(std::string_view shown) {
    std::string path;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] != '\\') {
            path += shown[i];
            continue;
        }
        if (++i == shown.size()) return std::nullopt;
        switch (shown[i]) {
            case '\\':
                path += '\\';
                break;
            case 'n':
                path += '\n';
                break;
            case 'r':
                path += '\r';
                break;
            case 't':
                path += '\t';
                break;
            case 'x': {
                if (i + 2 >= shown.size()) return std::nullopt;
                int value = 0;
                for (int k = 1; k <= 2; ++k) {
                    const char c = shown[i + k];
                    const int digit = c >= '0' && c <= '9'   ? c - '0'
                                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                             : -1;
                    if (digit < 0) return std::nullopt;
                    value = value * 16 + digit;
                }
                path += static_cast<char>(value);
                i += 2;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return path;
}

// No character that ends or steers a line: C0 controls, DEL, and in UTF-8 the C1 controls and
// the line and paragraph separators.
bool OneLine(std::string_view shown, bool windows) {
    for (size_t i = 0; i < shown.size(); ++i) {
        const auto c = static_cast<unsigned char>(shown[i]);
        if (c < 0x20) return false;
        if (windows) continue;
        if (c == 0x7F) return false;
        const size_t length = zendra::Utf8SequenceLength(shown.substr(i));
        const std::string_view sequence = shown.substr(i, length);
        if (length == 2 && c == 0xC2 && static_cast<unsigned char>(shown[i + 1]) <= 0x9F)
            return false;
        if (sequence == "\xE2\x80\xA8" || sequence == "\xE2\x80\xA9") return false;
    }
    return true;
}

bool IsUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const size_t length = zendra::Utf8SequenceLength(text.substr(i));
        if (length == 0) return false;
        i += length;
    }
    return true;
}

void CheckPosix(std::string_view path) {
    for (const PathDisplay display : {PathDisplay::kLog, PathDisplay::kTerminal}) {
        const std::string shown = ShowPath(path, display, PathSystem::kPosix);
        FUZZ_CHECK(OneLine(shown, false));
        FUZZ_CHECK(display != PathDisplay::kLog || IsUtf8(shown));
        FUZZ_CHECK(PathOf(shown) == std::string(path));
    }
}

void CheckWindows(std::string_view path) {
    const std::string shown = ShowPath(path, PathDisplay::kLog, PathSystem::kWindows);
    FUZZ_CHECK(shown == ShowPath(path, PathDisplay::kTerminal, PathSystem::kWindows));
    FUZZ_CHECK(OneLine(shown, true));
    bool control = false;
    for (const char c : path)
        control = control || static_cast<unsigned char>(c) < 0x20;
    FUZZ_CHECK(control || shown == path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\0');
    const std::string_view a = input.substr(0, cut);
    const std::string_view b = cut == std::string_view::npos ? a : input.substr(cut + 1);
    CheckPosix(input);
    CheckPosix(a);
    CheckWindows(input);
    if (a != b) {
        for (const PathDisplay display : {PathDisplay::kLog, PathDisplay::kTerminal})
            FUZZ_CHECK(ShowPath(a, display, PathSystem::kPosix) !=
                       ShowPath(b, display, PathSystem::kPosix));
    }
    return 0;
}
