/*
 * Wraps the real disk so that each folder and file it opens is a TestFolder or TestFile that knows
 * its path as a walk forms it, by joining the parent's path with each entry's name. Every action
 * first calls the disk's Before hook with that path. It then returns the injected
 * permission-denied error when the path is in the matching fail set, or forwards to the real
 * object. TestFolder reads the whole real listing on its first Next and hands it back sorted by
 * name. forceReadOnly is shared by all files and is read and changed only under forcedLock.
 */
#include "test_disk.h"

#include <algorithm>
#include <vector>

namespace zendra::test {
namespace {

// A separator is added only when folder is empty or doesn't already end in one, so a folder ending
// in the separator plus "a" gets no doubled separator, and an empty folder yields the separator
// followed by the name.
std::string Join(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (path.empty() || path.back() != kPathSeparator) path += kPathSeparator;
    path += name;
    return path;
}

class TestFile final : public ForwardingFile {
public:
    TestFile(TestDisk& disk, std::unique_ptr<File> real, std::string path)
        : ForwardingFile(std::move(real)), m_disk(disk), m_path(std::move(path)) {}

    std::error_code ReadFirstLine(size_t limit, std::string& line, bool& cut) override {
        m_disk.Before("read", m_path);
        return real().ReadFirstLine(limit, line, cut);
    }
    std::error_code ReadAll(size_t limit, std::string& bytes, bool& cut) override {
        m_disk.Before("read", m_path);
        return real().ReadAll(limit, bytes, cut);
    }
    // A forced path reports read-only without asking the real file; the lock is scoped so the real
    // call runs unlocked.
    bool IsReadOnly() override {
        {
            const std::lock_guard lock(m_disk.forcedLock);
            if (m_disk.forceReadOnly.count(m_path)) return true;
        }
        return real().IsReadOnly();
    }
    // An injected failure returns before the path leaves forceReadOnly, so the forced protection
    // stays; on success later IsReadOnly calls fall through to the real file.
    std::error_code MakeWritable() override {
        if (std::error_code error = Fails("make writable", m_disk.failMakeWritable)) return error;
        {
            const std::lock_guard lock(m_disk.forcedLock);
            m_disk.forceReadOnly.erase(m_path);
        }
        return real().MakeWritable();
    }
    std::error_code Replace(std::string_view bytes) override {
        if (std::error_code error = Fails("replace", m_disk.failReplace)) return error;
        return real().Replace(bytes);
    }
    // A failure injected for a change is foreseen by a dry run too.
    std::error_code CheckMakeWritable() override {
        if (std::error_code error = Fails("check make writable", m_disk.failMakeWritable))
            return error;
        return real().CheckMakeWritable();
    }
    std::error_code CheckReplace(bool afterMakeWritable) override {
        if (std::error_code error = Fails("check replace", m_disk.failReplace)) return error;
        return real().CheckReplace(afterMakeWritable);
    }

private:
    // Tells the hook of action; the injected error when the file's path is among failing.
    std::error_code Fails(const char* action, const std::set<std::string>& failing) {
        m_disk.Before(action, m_path);
        return failing.count(m_path) ? Injected() : std::error_code();
    }

    TestDisk& m_disk;
    std::string m_path;
};

class TestFolder final : public ForwardingFolder {
public:
    TestFolder(TestDisk& disk, std::unique_ptr<zendra::Folder> real, std::string path)
        : ForwardingFolder(std::move(real)), m_disk(disk), m_path(std::move(path)) {}

    // The first call drains the real listing into m_entries and keeps the error that ended it.
    // That error is handed out only after every sorted entry, so the caller sees all entries read
    // before the failure, then the error.
    bool Next(DirEntry& entry, std::error_code& error) override {
        if (!m_listed) {
            DirEntry one;
            while (real().Next(one, m_error))
                m_entries.push_back(one);
            std::sort(m_entries.begin(), m_entries.end(),
                      [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
            m_listed = true;
        }
        // Once exhausted, each further call returns false with the same stored error.
        if (m_next == m_entries.size()) {
            error = m_error;
            return false;
        }
        entry = m_entries[m_next++];
        return true;
    }
    std::unique_ptr<zendra::Folder> OpenFolder(std::string_view name,
                                               std::error_code& error) override {
        // The assignment clears error when no failure is injected, before the forwarded call sets
        // it again.
        if ((error = Fails("open folder", name, m_disk.failOpenDir))) return nullptr;
        return ForwardingFolder::OpenFolder(name, error);
    }
    std::unique_ptr<File> OpenFile(std::string_view name, std::error_code& error) override {
        if ((error = Fails("open file", name, m_disk.failOpenFile))) return nullptr;
        return ForwardingFolder::OpenFile(name, error);
    }
    std::error_code Remove(std::string_view name) override {
        if (std::error_code error = Fails("remove", name, m_disk.failRemove)) return error;
        return real().Remove(name);
    }
    std::error_code CheckRemove(std::string_view name) override {
        if (std::error_code error = Fails("check remove", name, m_disk.failRemove)) return error;
        return real().CheckRemove(name);
    }
    // The count rises before the hook and the real sync, so failed syncs are counted too.
    std::error_code Sync() override {
        ++m_disk.syncCalls;
        m_disk.Before("sync", m_path);
        return real().Sync();
    }

protected:
    // Each child's path extends this folder's path, so nested wrappers carry the full path a walk
    // forms.
    std::unique_ptr<zendra::Folder> WrapFolder(std::unique_ptr<zendra::Folder> folder,
                                               std::string_view name) override {
        return std::make_unique<TestFolder>(m_disk, std::move(folder), Join(m_path, name));
    }
    std::unique_ptr<File> WrapFile(std::unique_ptr<File> file, std::string_view name) override {
        return std::make_unique<TestFile>(m_disk, std::move(file), Join(m_path, name));
    }

private:
    // Tells the hook of action on the entry name; the injected error when its path is among
    // failing.
    std::error_code Fails(const char* action, std::string_view name,
                          const std::set<std::string>& failing) {
        const std::string path = Join(m_path, name);
        m_disk.Before(action, path);
        return failing.count(path) ? Injected() : std::error_code();
    }

    TestDisk& m_disk;
    std::string m_path;
    std::vector<DirEntry> m_entries;
    size_t m_next = 0;
    bool m_listed = false;
    std::error_code m_error;
};

}  // namespace

// Permission denied, the "Permission denied" failure the fail sets promise.
std::error_code Injected() {
    return std::make_error_code(std::errc::permission_denied);
}

TestDisk::TestDisk() : ForwardingDisk(MakeSystemDisk()) {}

// The top-level path is matched exactly as given, so a failOpenDir entry must be spelled as the
// caller spells it.
std::unique_ptr<zendra::Folder> TestDisk::OpenFolder(const std::string& path,
                                                     std::error_code& error) {
    Before("open folder", path);
    if (failOpenDir.count(path)) {
        error = Injected();
        return nullptr;
    }
    return ForwardingDisk::OpenFolder(path, error);
}

// A plain prefix test: an empty existsBelow disables it, and "a/b" also covers "a/bc".
bool TestDisk::Exists(const std::string& path) {
    if (!existsBelow.empty() && path.compare(0, existsBelow.size(), existsBelow) == 0) return true;
    return ForwardingDisk::Exists(path);
}

std::unique_ptr<zendra::Folder> TestDisk::WrapFolder(std::unique_ptr<zendra::Folder> folder,
                                                     const std::string& path) {
    return std::make_unique<TestFolder>(*this, std::move(folder), path);
}

}  // namespace zendra::test
