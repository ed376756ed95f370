/*
 * Gives tests a scratch folder on the real file system, with helpers to write, read, create and
 * list files in it. TempDir makes a unique folder with mkdtemp. When destroyed, it gives owner
 * permissions back to each subfolder and then removes the whole tree, so folders a test locked
 * still go. ListTree reports paths relative to its root, sorted, for comparing a tree to a fixed
 * list.
 */
#include "fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace zendra::test {

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "zendra-test-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, so m_path takes the edited pattern.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Give every folder its permissions back first, so that nothing is left behind.
    for (auto it = fs::recursive_directory_iterator(m_path, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        // Links are skipped so that no permission outside the tree changes.
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
    }
    // The error_code forms keep the destructor from throwing.
    fs::remove_all(m_path, ec);
}

std::string TempDir::operator/(const std::string& relative) const {
    return m_path + "/" + relative;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void MakeDirs(const std::string& path) {
    fs::create_directories(path);
}

bool Exists(const std::string& path) {
    struct stat st;
    // lstat is used, so a dangling link counts as existing.
    return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> ListTree(const std::string& root) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string name = fs::relative(entry.path(), root).string();
        if (entry.is_directory() && !entry.is_symlink()) name += "/";
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace zendra::test
