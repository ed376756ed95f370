// A temporary file beside the file it will replace, on Windows: created under a fresh name in a
// folder, then either moved over its target or removed. Dropping it uncommitted removes it, so
// nothing but a kill leaves one behind, and a kill leaves at most the one in hand.
#pragma once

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

    // Creates folder + "\" + prefix + ".XXXXXX" (six random letters and digits) for writing.
    std::error_code Create(const std::string& folder, std::string_view prefix);

    const std::string& path() const { return m_path; }

    // Writes all of bytes at the current position, as they are.
    std::error_code Write(std::string_view bytes);

    // Makes the bytes durable, closes the file, gives it these attributes (a Win32 attribute word)
    // and moves it over target, a full path, in one step that either replaces target or leaves
    // it as it was. After success there is nothing left to remove; after a failure the temporary
    // file is removed.
    std::error_code CommitAs(const std::string& target, unsigned long attributes);

    // Closes and removes the file unless it was committed.
    void Discard();

private:
    void* m_handle = nullptr;  // the open file, null once closed
    std::string m_path;
    bool m_live = false;  // created and neither committed nor removed
};

}  // namespace zendra
