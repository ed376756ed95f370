// What the folders and files of every platform's Disk share: a removal and its dry-run check as
// one function, the first line gathered from reads at offsets, and the rule by which Replace
// chooses between a new file put in the old one's place and a write in place. Each platform gives
// the steps (posix_disk.cpp, win32_disk.cpp).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "disk.h"

namespace zendra {

class SystemFolder : public Folder {
public:
    std::error_code Remove(std::string_view name) final { return Removal(name, true); }
    std::error_code CheckRemove(std::string_view name) final { return Removal(name, false); }

protected:
    // Removes the entry name, or with remove false, tells what its removal would give: one
    // function, so that a dry run checks what a removal checks.
    virtual std::error_code Removal(std::string_view name, bool remove) = 0;
};

class SystemFile : public File {
public:
    std::error_code ReadFirstLine(size_t limit, std::string& line, bool& cut) final;
    std::error_code ReadAll(size_t limit, std::string& bytes, bool& cut) final;

    // A new file put in the old one's place, unless that could not keep what the old one had:
    // then the bytes written in place.
    std::error_code Replace(std::string_view bytes) final;

protected:
    // Reads up to want bytes at offset from the file's start, as a ReadAt does.
    virtual std::error_code ReadAt(char* buffer, size_t want, size_t offset, size_t& got) = 0;
    // Called once the first line is read: what was opened only to read it is let go.
    virtual void EndReading() {}
    // Replaces the file by a new one put in its place. Sets fallBack, without changing anything,
    // where that cannot keep what the old file had.
    virtual std::error_code ReplaceWhole(std::string_view bytes, bool& fallBack) = 0;
    // Writes the bytes over the file itself, by RewriteInPlace, once it is checked to be still
    // the file that was opened.
    virtual std::error_code WriteInPlace(std::string_view bytes) = 0;
};

// Writes bytes over a file of oldSize bytes: write(data) writes data from the file's start, and
// cut(size) cuts the file to size. When the new content is shorter, a line feed after it keeps
// the first line whole until the file is cut to its new length.
std::error_code RewriteInPlace(std::string_view bytes, size_t oldSize,
                               const std::function<std::error_code(std::string_view)>& write,
                               const std::function<std::error_code(size_t)>& cut);

}  // namespace zendra
