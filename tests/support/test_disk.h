// A file-system layer for tests: the real one underneath, with folder listings in byte order (so
// that logs can be compared byte for byte), failures injected for chosen paths, and a hook that
// runs before each action.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

#include "forwarding_disk.h"

namespace zendra::test {

class TestDisk : public ForwardingDisk {
public:
    TestDisk();

    // Paths, as a walk forms them, whose action fails ("Permission denied"); a dry run foresees
    // the failure (CheckRemove, CheckReplace, CheckMakeWritable give it).
    std::set<std::string> failOpenDir;       // opening the folder
    std::set<std::string> failOpenFile;      // opening the file
    std::set<std::string> failRemove;        // removing the entry
    std::set<std::string> failReplace;       // replacing the file's content
    std::set<std::string> failMakeWritable;  // lifting its protection
    std::set<std::string> forceReadOnly;     // a protection the file does not have
    std::mutex forcedLock;                   // guards forceReadOnly during a run
    // Paths starting with this exist, whatever the file system says.
    std::string existsBelow;
    // Runs before every action with its name ("open folder", "open file", "read", "remove",
    // "replace", "make writable", "sync", "check remove", "check replace", "check make writable")
    // and the path it acts on.
    std::function<void(const char* action, const std::string& path)> onAction;
    int syncCalls = 0;

    std::unique_ptr<zendra::Folder> OpenFolder(const std::string& path,
                                               std::error_code& error) override;
    bool Exists(const std::string& path) override;

    void Before(const char* action, const std::string& path) {
        if (onAction) onAction(action, path);
    }

protected:
    // Wraps a folder of the real disk whose path is path.
    std::unique_ptr<zendra::Folder> WrapFolder(std::unique_ptr<zendra::Folder> real,
                                               const std::string& path) override;
};

// The error a test injects.
std::error_code Injected();

}  // namespace zendra::test
