/*
 * Shares the reading and replacing steps of every platform's file: both reads gather through
 * ReadAt and then release the file, and Replace may fall back to writing in place.
 */
#include "system_disk.h"

namespace zendra {

std::error_code SystemFile::ReadFirstLine(size_t limit, std::string& line, bool& cut) {
    const auto read = [this](char* buffer, size_t want, size_t offset, size_t& got) {
        return ReadAt(buffer, want, offset, got);
    };
    const std::error_code error = GatherFirstLine(read, limit, line, cut);
    EndReading();
    return error;
}

std::error_code SystemFile::ReadAll(size_t limit, std::string& bytes, bool& cut) {
    const auto read = [this](char* buffer, size_t want, size_t offset, size_t& got) {
        return ReadAt(buffer, want, offset, got);
    };
    const std::error_code error = GatherAll(read, limit, bytes, cut);
    EndReading();
    return error;
}

std::error_code SystemFile::Replace(std::string_view bytes) {
    bool fallBack = false;
    const std::error_code error = ReplaceWhole(bytes, fallBack);
    // Only a fall-back, which changed nothing, goes on to a write in place; otherwise the
    // replacement's own result stands.
    if (!fallBack) return error;
    return WriteInPlace(bytes);
}

std::error_code RewriteInPlace(std::string_view bytes, size_t oldSize,
                               const std::function<std::error_code(std::string_view)>& write,
                               const std::function<std::error_code(size_t)>& cut) {
    if (oldSize <= bytes.size()) return write(bytes);
    std::string data(bytes);
    // With 20 old bytes and 12 new, 13 are written with a line feed at offset 12, then the file is
    // cut to 12.
    data += '\n';
    if (std::error_code error = write(data)) return error;
    return cut(bytes.size());
}

}  // namespace zendra
