// The file actions the operations and the engine's checks share.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "disk.h"

namespace zendra {

// path without its trailing separators: on Windows '/' as well as '\\', as the system takes
// both.
inline void TrimSeparators(std::string& path) {
    while (!path.empty() && IsSeparator(path.back()))
        path.pop_back();
}

// The file at path, opened in its folder, which is kept in folder.
std::unique_ptr<File> OpenByPath(Disk& disk, const std::string& path,
                                 std::unique_ptr<Folder>& folder, std::error_code& error);

// Replaces a file's content with bytes as they are; lifts a read-only protection first, and puts
// it back when the file is left as it was.
std::error_code WriteText(File& file, std::string_view bytes);

}  // namespace zendra
