// Temporary trees on the real file system for the tests: temp_tree.cpp on POSIX,
// temp_tree_win32.cpp on Windows, where paths are ANSI bytes and the separator is "\".
#pragma once

#include <sys/types.h>

#include <sstream>
#include <string>
#include <vector>

namespace zendra::test {

// A fresh folder under the system's temporary folder (or under parent), removed with everything
// in it (read-only parts and trees too deep for a path included) when the object goes.
class TempDir {
public:
    explicit TempDir(const std::string& parent = std::string());
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    // path() + "/" + relative; on Windows, every "/" of that path is "\".
    std::string operator/(const std::string& relative) const;

private:
    std::string m_path;
};

// Creates the file (and its missing folders) with exactly these bytes.
void WriteFile(const std::string& path, const std::string& bytes);
// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// The lines of a text, each without its "\n"; a last line without one counts too.
inline std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}
// Creates a folder and its missing parents.
void MakeDirs(const std::string& path);
bool Exists(const std::string& path);
// Lists a tree's files and folders relative to root, sorted, joined with "/" and folders with a
// trailing "/" (on every platform).
std::vector<std::string> ListTree(const std::string& root);
// Everything a run could change in a tree, one line per entry below root (the root included),
// sorted: its relative path, type and protection, owner, modification time and, for a file its
// bytes, for a link its target. Equal states: nothing was created, removed, written, moved or
// given another protection.
std::string TreeState(const std::string& root);
// Gives the file the protection that keeps a run from changing it: mode 0444 on POSIX, the
// read-only attribute on Windows.
void MakeReadOnly(const std::string& path);
// Gives the file at existing a second name.
void MakeHardLink(const std::string& existing, const std::string& path);

// Removes a tree by walking it with open folders; gives folders their permissions back first.
void RemoveTree(const std::string& path);

#ifndef _WIN32
// Creates the file as WriteFile does, then gives it these permission bits (0755 for a program).
void WriteFile(const std::string& path, const std::string& bytes, mode_t mode);
// The entry's mode bits (type included), not following a link; 0 when there is none.
mode_t ModeOf(const std::string& path);

// Builds a chain of depth folders named name below root, each holding a temporary file ".#.t"
// and, when rootContent is given, every rootEvery-th level (the deepest included) a CVS/Root with
// that content. Works below the path length limit too.
void MakeDeepChain(const std::string& root, int depth, const std::string& name,
                   const std::string& rootContent = std::string(), int rootEvery = 1);
// Counts what is left of such a chain: the levels still holding ".#.t", and those whose CVS/Root
// holds content.
struct ChainCount {
    int levels = 0, temporaries = 0, roots = 0;
};
ChainCount CountDeepChain(const std::string& root, const std::string& name,
                          const std::string& content);
#endif

}  // namespace zendra::test
