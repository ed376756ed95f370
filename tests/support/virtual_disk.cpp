/*
 * Keeps a tree of shared Nodes in memory, rooted at m_root. VirtualFolder and VirtualFile hold a
 * shared_ptr to their node plus the path joined from the names used to reach it. Every operation
 * takes the disk's recursive mutex, calls onCall, looks up that path in the failure maps, and then
 * acts on the node. Because nodes are shared, a removed entry's node lives on in any handle still
 * holding it. The recursive mutex lets Replace and Remove call their Check methods, and hooks call
 * back into the disk, while it is held.
 */
#include "virtual_disk.h"

#include <vector>

namespace zendra::test {

// kind is one of the Kind values; bytes matter only for files and children only for folders. The
// map keeps names sorted, which gives listings in byte order.
struct VirtualDisk::Node {
    enum Kind { kFolder, kFile, kLink };
    int kind = kFolder;
    std::string bytes;
    bool readOnly = false;
    std::map<std::string, std::shared_ptr<Node>> children;
};

namespace {

using Node = VirtualDisk::Node;

// Empty parts are dropped, so leading, doubled and trailing separators vanish: "/a//b/" gives
// {"a", "b"}, and "" gives none, which Find takes as the root.
std::vector<std::string> Parts(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (!IsSeparator(c)) {
            part += c;
        } else if (!part.empty()) {
            parts.push_back(std::move(part));
            part.clear();
        }
    }
    if (!part.empty()) parts.push_back(std::move(part));
    return parts;
}

// A separator is always inserted, so paths under a folder opened as "x" read "x" separator name.
std::string Join(const std::string& folder, std::string_view name) {
    std::string path = folder;
    path += kPathSeparator;
    path += name;
    return path;
}

std::error_code NotFound() {
    return std::make_error_code(std::errc::no_such_file_or_directory);
}

class VirtualFile final : public File {
public:
    VirtualFile(VirtualDisk& disk, std::shared_ptr<Node> node, std::string path)
        : m_disk(disk), m_node(std::move(node)), m_path(std::move(path)) {}

    std::error_code ReadFirstLine(size_t limit, std::string& line, bool& cut) override {
        const std::lock_guard lock(m_disk.mutex);
        Call("read");
        return GatherFirstLine(
            [this](char* buffer, size_t want, size_t offset, size_t& got) {
                const std::string& bytes = m_node->bytes;
                got = offset < bytes.size() ? std::min(want, bytes.size() - offset) : 0;
                if (got) bytes.copy(buffer, got, offset);
                return std::error_code();
            },
            limit, line, cut);
    }
    std::error_code ReadAll(size_t limit, std::string& bytes, bool& cut) override {
        const std::lock_guard lock(m_disk.mutex);
        Call("read");
        // substr clamps to the size: five bytes with limit 3 yield three bytes and cut true; with
        // limit 5, cut is false.
        bytes = m_node->bytes.substr(0, limit);
        cut = m_node->bytes.size() > limit;
        return {};
    }
    // No hook runs here, unlike the other calls.
    bool IsReadOnly() override {
        const std::lock_guard lock(m_disk.mutex);
        return m_node->readOnly;
    }
    // m_lifted records whether this call removed a protection, so RestoreProtection re-protects
    // only a file this handle made writable.
    std::error_code MakeWritable() override {
        const std::lock_guard lock(m_disk.mutex);
        Call("make writable");
        m_lifted = m_node->readOnly;
        m_node->readOnly = false;
        return {};
    }
    void RestoreProtection() override {
        const std::lock_guard lock(m_disk.mutex);
        if (m_lifted) m_node->readOnly = true;
    }
    std::error_code Replace(std::string_view bytes) override {
        const std::lock_guard lock(m_disk.mutex);
        // The check runs before the hook, so a refused replace never reports "replace" to onCall.
        if (std::error_code error = CheckReplace(false)) return error;
        Call("replace");
        m_node->bytes = bytes;
        return {};
    }
    std::error_code CheckMakeWritable() override { return {}; }
    // An injected error wins; otherwise a read-only file is refused unless the caller will make it
    // writable first.
    std::error_code CheckReplace(bool afterMakeWritable) override {
        const std::lock_guard lock(m_disk.mutex);
        const auto failure = m_disk.failReplace.find(m_path);
        if (failure != m_disk.failReplace.end()) return failure->second;
        if (m_node->readOnly && !afterMakeWritable) return MakeError(DiskError::kReadOnly);
        return {};
    }

private:
    void Call(const char* action) {
        if (m_disk.onCall) m_disk.onCall(action, m_path);
    }

    VirtualDisk& m_disk;
    std::shared_ptr<Node> m_node;
    std::string m_path;
    bool m_lifted = false;
};

class VirtualFolder final : public zendra::Folder {
public:
    VirtualFolder(VirtualDisk& disk, std::shared_ptr<Node> node, std::string path)
        : m_disk(disk), m_node(std::move(node)), m_path(std::move(path)) {}

    // The failure map and the hook are consulted on every call, including the last one that
    // returns false. The end of the listing gives false with error untouched.
    bool Next(DirEntry& entry, std::error_code& error) override {
        const std::lock_guard lock(m_disk.mutex);
        Call("list", m_path);
        const auto failure = m_disk.failList.find(m_path);
        if (failure != m_disk.failList.end()) {
            error = failure->second;
            return false;
        }
        // Entries added or removed meanwhile are seen or not as a real listing may see them;
        // none comes twice.
        auto& children = m_node->children;
        // Resuming after the last name given makes changes between calls harmless. With children
        // {a, c} and "a" given, a "b" added meanwhile comes next; if "a" is removed, "c" still
        // follows.
        const auto next = m_started ? children.upper_bound(m_last) : children.begin();
        if (next == children.end()) return false;
        m_started = true;
        m_last = next->first;
        entry.name = next->first;
        entry.isFolder = next->second->kind == Node::kFolder;
        return true;
    }
    std::unique_ptr<zendra::Folder> OpenFolder(std::string_view name,
                                               std::error_code& error) override {
        const std::lock_guard lock(m_disk.mutex);
        const std::string path = Join(m_path, name);
        std::shared_ptr<Node> child = Open("open folder", name, path, error);
        if (!child) return nullptr;
        // A link is refused with kIsLink and a file with not_a_directory; links are never
        // followed.
        if (child->kind != Node::kFolder) {
            error = child->kind == Node::kLink ? MakeError(DiskError::kIsLink)
                                               : std::make_error_code(std::errc::not_a_directory);
            return nullptr;
        }
        return std::make_unique<VirtualFolder>(m_disk, std::move(child), path);
    }
    std::unique_ptr<File> OpenFile(std::string_view name, std::error_code& error) override {
        const std::lock_guard lock(m_disk.mutex);
        const std::string path = Join(m_path, name);
        std::shared_ptr<Node> child = Open("open file", name, path, error);
        if (!child) return nullptr;
        if (child->kind != Node::kFile) {
            error = child->kind == Node::kLink ? MakeError(DiskError::kIsLink)
                                               : MakeError(DiskError::kNotRegularFile);
            return nullptr;
        }
        return std::make_unique<VirtualFile>(m_disk, std::move(child), path);
    }
    // No hook runs and no failure is looked up here.
    bool Exists(std::string_view name) override {
        const std::lock_guard lock(m_disk.mutex);
        return m_node->children.count(std::string(name)) > 0;
    }
    std::error_code Remove(std::string_view name) override {
        const std::lock_guard lock(m_disk.mutex);
        if (std::error_code error = CheckRemove(name)) return error;
        Call("remove", Join(m_path, name));
        // Erasing drops the entry from the tree; handles already holding its node keep it.
        m_node->children.erase(std::string(name));
        return {};
    }
    // Checked in order: injected error, missing entry, folder, read-only. A link passes and can be
    // removed.
    std::error_code CheckRemove(std::string_view name) override {
        const std::lock_guard lock(m_disk.mutex);
        const std::string path = Join(m_path, name);
        const auto failure = m_disk.failRemove.find(path);
        if (failure != m_disk.failRemove.end()) return failure->second;
        const auto child = m_node->children.find(std::string(name));
        if (child == m_node->children.end()) return NotFound();
        if (child->second->kind == Node::kFolder)
            return std::make_error_code(std::errc::is_a_directory);
        if (child->second->readOnly) return MakeError(DiskError::kReadOnly);
        return {};
    }
    std::error_code Sync() override {
        const std::lock_guard lock(m_disk.mutex);
        Call("sync", m_path);
        ++m_disk.syncs;
        return {};
    }

private:
    void Call(const char* action, const std::string& path) {
        if (m_disk.onCall) m_disk.onCall(action, path);
    }
    // error is set only on failure; a found node leaves it as it was.
    std::shared_ptr<Node> Open(const char* action, std::string_view name, const std::string& path,
                               std::error_code& error) {
        Call(action, path);
        const auto failure = m_disk.failOpen.find(path);
        if (failure != m_disk.failOpen.end()) {
            error = failure->second;
            return nullptr;
        }
        const auto child = m_node->children.find(std::string(name));
        if (child == m_node->children.end()) {
            error = NotFound();
            return nullptr;
        }
        return child->second;
    }

    VirtualDisk& m_disk;
    std::shared_ptr<Node> m_node;
    std::string m_path;
    std::string m_last;
    bool m_started = false;
};

}  // namespace

VirtualDisk::VirtualDisk() : m_root(std::make_shared<Node>()) {}

// A path that runs through a file or link gives null; an empty path gives the root.
std::shared_ptr<Node> VirtualDisk::Find(const std::string& path) const {
    std::shared_ptr<Node> node = m_root;
    for (const std::string& part : Parts(path)) {
        if (node->kind != Node::kFolder) return nullptr;
        const auto child = node->children.find(part);
        if (child == node->children.end()) return nullptr;
        node = child->second;
    }
    return node;
}

// Missing nodes are made as folders, and the last one gets kind. An existing node keeps its kind,
// even a file, and children can be made under it.
std::shared_ptr<Node> VirtualDisk::Make(const std::string& path, int kind) {
    std::shared_ptr<Node> node = m_root;
    const std::vector<std::string> parts = Parts(path);
    for (size_t i = 0; i < parts.size(); ++i) {
        std::shared_ptr<Node>& child = node->children[parts[i]];
        if (!child) {
            child = std::make_shared<Node>();
            child->kind = i + 1 == parts.size() ? kind : Node::kFolder;
        }
        node = child;
    }
    return node;
}

void VirtualDisk::AddFolder(const std::string& path) {
    const std::lock_guard lock(mutex);
    Make(path, Node::kFolder);
}

// If a node already exists at path, its bytes and protection are replaced and its kind is kept.
void VirtualDisk::AddFile(const std::string& path, std::string bytes, bool readOnly) {
    const std::lock_guard lock(mutex);
    std::shared_ptr<Node> node = Make(path, Node::kFile);
    node->bytes = std::move(bytes);
    node->readOnly = readOnly;
}

void VirtualDisk::AddLink(const std::string& path) {
    const std::lock_guard lock(mutex);
    Make(path, Node::kLink);
}

std::optional<std::string> VirtualDisk::Content(const std::string& path) const {
    const std::lock_guard lock(mutex);
    std::shared_ptr<Node> node = Find(path);
    // Missing entries, folders and links all give no content.
    if (!node || node->kind != Node::kFile) return std::nullopt;
    return node->bytes;
}

bool VirtualDisk::Has(const std::string& path) const {
    const std::lock_guard lock(mutex);
    return Find(path) != nullptr;
}

std::unique_ptr<zendra::Folder> VirtualDisk::OpenFolder(const std::string& path,
                                                        std::error_code& error) {
    const std::lock_guard lock(mutex);
    if (onCall) onCall("open folder", path);
    // Failures are keyed by the path exactly as given, while Find ignores separators, so "a" and
    // "/a" reach the same folder but match different failOpen entries.
    const auto failure = failOpen.find(path);
    if (failure != failOpen.end()) {
        error = failure->second;
        return nullptr;
    }
    std::shared_ptr<Node> node = Find(path);
    if (!node) {
        error = NotFound();
        return nullptr;
    }
    if (node->kind != Node::kFolder) {
        error = std::make_error_code(std::errc::not_a_directory);
        return nullptr;
    }
    // The path is kept as given, and children's paths are joined onto it.
    return std::make_unique<VirtualFolder>(*this, std::move(node), path);
}

}  // namespace zendra::test
