/*
 * Builds the error category behind DiskError codes, and two bounded readers that pull bytes
 * through a ReadAt callback in chunks of up to 4096 bytes. Each reader asks for at most limit+1
 * bytes in all. Getting that extra byte shows the text runs past limit, so the reader trims to
 * limit and sets cut.
 */
#include "disk.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace zendra {
namespace {

class DiskErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "zendra.disk"; }
    // The failure's name, for a program's eyes: the front ends word it (texts/).
    std::string message(int value) const override {
        // By value, from kNotRegularFile (1) on.
        static constexpr const char* kNames[] = {
            "NotRegularFile",    "IsLink",       "FolderReplaced", "FileReplaced", "ReadOnly",
            "ForeignRepository", "ConflictOpen",
        };
        // The table's length must equal kConflictOpen's value, so that each value from 1 to
        // kConflictOpen has a name.
        static_assert(std::size(kNames) == static_cast<size_t>(DiskError::kConflictOpen));
        const auto index = static_cast<size_t>(value) - 1;
        // Zero, negative values and values past the table fall back to a numbered text, such as
        // "DiskError 8".
        return value >= 1 && index < std::size(kNames) ? kNames[index]
                                                       : "DiskError " + std::to_string(value);
    }
};

}  // namespace

const std::error_category& DiskCategory() {
    // There is one instance for the program, since error_code compares categories by address.
    static const DiskErrorCategory category;
    return category;
}

std::error_code MakeError(DiskError error) {
    return {static_cast<int>(error), DiskCategory()};
}

std::error_code GatherFirstLine(const ReadAt& read, size_t limit, std::string& line, bool& cut) {
    line.clear();
    cut = false;
    char chunk[4096];
    size_t offset = 0;
    while (line.size() <= limit) {
        size_t got = 0;
        // With limit 10 and no line end, 11 bytes come back, the loop ends with line over limit,
        // and the line is cut to 10.
        if (std::error_code error =
                read(chunk, std::min(sizeof chunk, limit + 1 - line.size()), offset, got))
            return error;
        if (got == 0) return {};
        const auto* lf = static_cast<const char*>(std::memchr(chunk, '\n', got));
        const size_t upTo = lf ? static_cast<size_t>(lf - chunk) + 1 : got;
        // A NUL ends the line before it, never with cut, since the kept part is then at most limit
        // bytes.
        if (const auto* nul = static_cast<const char*>(std::memchr(chunk, '\0', upTo))) {
            line.append(chunk, static_cast<size_t>(nul - chunk));
            return {};
        }
        line.append(chunk, upTo);
        if (lf) break;
        offset += got;
    }
    if (line.size() > limit) {
        line.resize(limit);
        cut = true;
    }
    return {};
}

std::error_code GatherAll(const ReadAt& read, size_t limit, std::string& bytes, bool& cut) {
    bytes.clear();
    cut = false;
    char chunk[4096];
    while (bytes.size() <= limit) {
        size_t got = 0;
        if (std::error_code error =
                read(chunk, std::min(sizeof chunk, limit + 1 - bytes.size()), bytes.size(), got))
            return error;
        if (got == 0) return {};
        bytes.append(chunk, got);
    }
    // Only reached once limit+1 bytes are gathered, which proves the file is longer than limit.
    bytes.resize(limit);
    cut = true;
    return {};
}

}  // namespace zendra
