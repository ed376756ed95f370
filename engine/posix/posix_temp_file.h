// A temporary file beside the file it will replace: created under a fresh name in an open folder,
// then either committed by renaming it over its target or removed. Dropping it uncommitted
// removes it, so nothing but a kill leaves one behind, and a kill leaves at most the one in hand.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace zendra {

class TempFile {
public:
    TempFile() = default;
    ~TempFile() { Discard(); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Creates prefix + ".XXXXXX" (six random letters and digits) in the folder dirFd, with the
    // permissions mode less the process's umask. When the process is out of descriptors,
    // onShortage is asked to free one and the creation is tried again while it returns true.
    std::error_code Create(int dirFd, std::string_view prefix, mode_t mode = 0600,
                           const std::function<bool()>& onShortage = {});

    int fd() const { return m_fd; }

    // Writes all of bytes at the current position.
    std::error_code Write(std::string_view bytes);

    // Closes the file and renames it over target in the same folder. After success there is
    // nothing left to remove; after a failure the temporary file is removed.
    std::error_code CommitAs(std::string_view target);

    // Closes and removes the file unless it was committed.
    void Discard();

private:
    int m_dirFd = -1;
    int m_fd = -1;
    std::string m_name;
    bool m_live = false;
};

}  // namespace zendra
