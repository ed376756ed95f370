/*
 * Splits a Root's path into folder and name, opens the folder through the Disk, and reads the name
 * inside it.
 */
#include "root_lines.h"

#include <memory>
#include <system_error>

namespace zendra::test {

RootLine ReadRootLineAt(Disk& disk, const std::string& path) {
    const size_t cut = path.rfind(kPathSeparator);
    // "a/Root" gives "a", "/Root" the separator itself, and a bare "Root" gives ".". With npos,
    // cut + 1 wraps to 0, so the whole path is the name.
    const std::string folderPath = cut == std::string::npos ? std::string(".")
                                   : cut == 0               ? std::string(1, kPathSeparator)
                                                            : path.substr(0, cut);
    std::error_code error;
    const std::unique_ptr<Folder> folder = disk.OpenFolder(folderPath, error);
    if (folder) return ReadRootLine(*folder, path.substr(cut + 1));
    RootLine missing;
    // A folder that fails to open for any reason other than absence still counts as found, and its
    // error is kept.
    missing.found = !IsNotFound(error);
    missing.error = error;
    return missing;
}

}  // namespace zendra::test
