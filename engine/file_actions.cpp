/*
 * Opens a file by path through its folder, which the caller keeps open, and replaces a file's
 * content, lifting a read-only protection around the replace.
 */
#include "file_actions.h"

namespace zendra {

std::unique_ptr<File> OpenByPath(Disk& disk, const std::string& path,
                                 std::unique_ptr<Folder>& folder, std::error_code& error) {
    const size_t cut = path.rfind(kPathSeparator);
    // Examples: "a/b" gives folder "a" and name "b"; "/x" gives the root folder; "x" alone gives
    // ".".
    const std::string dir = cut == std::string::npos ? std::string(".")
                            : cut == 0               ? std::string(1, kPathSeparator)
                                                     : path.substr(0, cut);
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    folder = disk.OpenFolder(dir, error);
    if (!folder) return nullptr;
    return folder->OpenFile(name, error);
}

std::error_code WriteText(File& file, std::string_view bytes) {
    bool lifted = false;
    if (file.IsReadOnly()) {
        if (std::error_code error = file.MakeWritable()) {
            file.RestoreProtection();
            return error;
        }
        lifted = true;
    }
    const std::error_code error = file.Replace(bytes);
    // Protection comes back only on failure; after a successful replace it stays lifted.
    if (error && lifted) file.RestoreProtection();
    return error;
}

}  // namespace zendra
