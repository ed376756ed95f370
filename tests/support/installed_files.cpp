/*
 * Reads two kinds of installed files for the tests: a PNG's width and height from its header
 * chunk, and the key and value pairs of a desktop entry's main group. Both work on the bytes
 * ReadFile returns, so a file that cannot be read looks empty.
 */
#include "installed_files.h"

#include <sstream>

#include "temp_tree.h"

namespace zendra::test {

std::array<unsigned, 2> PngSize(const std::string& file) {
    const std::string bytes = ReadFile(file);
    // 24 bytes cover the 8-byte signature, the first chunk's length and type, and the width and
    // height after them. A shorter file or another type gives {0, 0}.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0) {
        return {0, 0};
    }
    // Big-endian, as PNG stores it: the bytes 00 00 01 40 give 320.
    auto be32 = [&](size_t at) {
        unsigned value = 0;
        for (size_t i = 0; i < 4; ++i) {
            value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        }
        return value;
    };
    return {be32(16), be32(20)};
}

std::map<std::string, std::string> DesktopEntry(const std::string& file) {
    std::map<std::string, std::string> keys;
    std::istringstream text(ReadFile(file));
    bool inEntry = false;
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line.front() == '[') {
            // Each group header turns reading on or off, so the keys of any later group are
            // skipped.
            inEntry = line == "[Desktop Entry]";
        } else if (inEntry && !line.empty() && line.front() != '#' &&
                   line.find('=') != std::string::npos) {
            // Splits at the first '=', so "Exec=a=b" gives the key Exec and the value a=b. A
            // repeated key keeps its last value.
            keys[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
        }
    }
    return keys;
}

}  // namespace zendra::test
