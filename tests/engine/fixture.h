// Temporary trees on the real file system for the tests.
#pragma once

#include <string>
#include <vector>

namespace zendra::test {

// A fresh folder under the system's temporary folder, removed with everything in it (read-only
// parts included) when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    // path() + "/" + relative
    std::string operator/(const std::string& relative) const;

private:
    std::string m_path;
};

// Creates the file (and its missing folders) with exactly these bytes.
void WriteFile(const std::string& path, const std::string& bytes);
// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Creates a folder and its missing parents.
void MakeDirs(const std::string& path);
bool Exists(const std::string& path);
// Lists a tree's files and folders relative to root, sorted, folders with a trailing "/".
std::vector<std::string> ListTree(const std::string& root);

}  // namespace zendra::test
