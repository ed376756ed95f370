// A file system in memory for the engine's tests: folders, files and links in a tree, listed in
// byte order, with failures injected where a test wants them and a hook before every call.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include "disk.h"

namespace zendra::test {

class VirtualDisk : public Disk {
public:
    VirtualDisk();

    // Paths name entries from the disk's root; their parts are separated by "/" or by the
    // platform's separator, and missing folders on the way are made.
    void AddFolder(const std::string& path);
    void AddFile(const std::string& path, std::string bytes, bool readOnly = false);
    // A symbolic link: never followed, whatever it points to.
    void AddLink(const std::string& path);
    // The bytes of the file at path; none when no file is there.
    std::optional<std::string> Content(const std::string& path) const;
    bool Has(const std::string& path) const;

    // The error that the action on the entry at path (as a walk forms it) gives.
    std::map<std::string, std::error_code> failOpen;     // opening it (folder or file)
    std::map<std::string, std::error_code> failList;     // listing the folder
    std::map<std::string, std::error_code> failRemove;   // removing it
    std::map<std::string, std::error_code> failReplace;  // replacing the file's content
    // Runs before every call with its name ("open folder", "list", "open file", "read",
    // "remove", "replace", "sync", ...) and the path it acts on.
    std::function<void(const char* action, const std::string& path)> onCall;
    int syncs = 0;

    // Held by every call: the disk serves a run with many requests in flight one call at a
    // time, in whatever order the threads come (onCall runs under it).
    mutable std::recursive_mutex mutex;

    std::unique_ptr<zendra::Folder> OpenFolder(const std::string& path,
                                               std::error_code& error) override;
    bool Exists(const std::string& path) override { return Has(path); }

    struct Node;

private:
    std::shared_ptr<Node> Find(const std::string& path) const;
    std::shared_ptr<Node> Make(const std::string& path, int kind);

    std::shared_ptr<Node> m_root;
};

}  // namespace zendra::test
