#include "test_disk.h"

#include <algorithm>
#include <vector>

namespace zendra::test {
namespace {

std::string Join(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (path.empty() || path.back() != kPathSeparator) path += kPathSeparator;
    path += name;
    return path;
}

class TestFile final : public File {
public:
    TestFile(TestDisk& disk, std::unique_ptr<File> real, std::string path)
        : m_disk(disk), m_real(std::move(real)), m_path(std::move(path)) {}

    std::error_code ReadFirstLine(size_t limit, std::string& line, bool& cut) override {
        m_disk.Before("read", m_path);
        return m_real->ReadFirstLine(limit, line, cut);
    }
    bool IsReadOnly() override {
        return m_disk.forceReadOnly.count(m_path) || m_real->IsReadOnly();
    }
    std::error_code MakeWritable() override {
        m_disk.Before("make writable", m_path);
        if (m_disk.failMakeWritable.count(m_path)) return Injected();
        m_disk.forceReadOnly.erase(m_path);
        return m_real->MakeWritable();
    }
    void RestoreProtection() override { m_real->RestoreProtection(); }
    std::error_code Replace(std::string_view bytes) override {
        m_disk.Before("replace", m_path);
        if (m_disk.failReplace.count(m_path)) return Injected();
        return m_real->Replace(bytes);
    }
    // A failure injected for a change is foreseen by a dry run too.
    std::error_code CheckMakeWritable() override {
        m_disk.Before("check make writable", m_path);
        if (m_disk.failMakeWritable.count(m_path)) return Injected();
        return m_real->CheckMakeWritable();
    }
    std::error_code CheckReplace(bool afterMakeWritable) override {
        m_disk.Before("check replace", m_path);
        if (m_disk.failReplace.count(m_path)) return Injected();
        return m_real->CheckReplace(afterMakeWritable);
    }

private:
    TestDisk& m_disk;
    std::unique_ptr<File> m_real;
    std::string m_path;
};

class TestFolder final : public zendra::Folder {
public:
    TestFolder(TestDisk& disk, std::unique_ptr<zendra::Folder> real, std::string path)
        : m_disk(disk), m_real(std::move(real)), m_path(std::move(path)) {}

    bool Next(DirEntry& entry, std::error_code& error) override {
        if (m_disk.unsorted) return m_real->Next(entry, error);
        if (!m_listed) {
            DirEntry one;
            while (m_real->Next(one, m_error))
                m_entries.push_back(one);
            std::sort(m_entries.begin(), m_entries.end(),
                      [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
            m_listed = true;
        }
        if (m_next == m_entries.size()) {
            error = m_error;
            return false;
        }
        entry = m_entries[m_next++];
        return true;
    }
    std::unique_ptr<zendra::Folder> OpenFolder(std::string_view name,
                                               std::error_code& error) override {
        const std::string path = Join(m_path, name);
        ++m_disk.openDirCalls;
        m_disk.Before("open folder", path);
        if (m_disk.failOpenDir.count(path)) {
            error = Injected();
            return nullptr;
        }
        std::unique_ptr<zendra::Folder> real = m_real->OpenFolder(name, error);
        return real ? m_disk.Wrap(std::move(real), path) : nullptr;
    }
    std::unique_ptr<File> OpenFile(std::string_view name, std::error_code& error) override {
        const std::string path = Join(m_path, name);
        m_disk.Before("open file", path);
        if (m_disk.failOpenFile.count(path)) {
            error = Injected();
            return nullptr;
        }
        std::unique_ptr<File> real = m_real->OpenFile(name, error);
        return real ? std::make_unique<TestFile>(m_disk, std::move(real), path) : nullptr;
    }
    bool Exists(std::string_view name) override { return m_real->Exists(name); }
    std::error_code Remove(std::string_view name) override {
        const std::string path = Join(m_path, name);
        m_disk.Before("remove", path);
        if (m_disk.failRemove.count(path)) return Injected();
        return m_real->Remove(name);
    }
    std::error_code CheckRemove(std::string_view name) override {
        const std::string path = Join(m_path, name);
        m_disk.Before("check remove", path);
        if (m_disk.failRemove.count(path)) return Injected();
        return m_real->CheckRemove(name);
    }
    std::error_code Sync() override {
        ++m_disk.syncCalls;
        m_disk.Before("sync", m_path);
        return m_real->Sync();
    }

private:
    TestDisk& m_disk;
    std::unique_ptr<zendra::Folder> m_real;
    std::string m_path;
    std::vector<DirEntry> m_entries;
    size_t m_next = 0;
    bool m_listed = false;
    std::error_code m_error;
};

}  // namespace

std::error_code Injected() {
    return std::make_error_code(std::errc::permission_denied);
}

TestDisk::TestDisk() : real(MakeSystemDisk()) {}

std::unique_ptr<zendra::Folder> TestDisk::OpenFolder(const std::string& path,
                                                     std::error_code& error) {
    ++openDirCalls;
    Before("open folder", path);
    if (failOpenDir.count(path)) {
        error = Injected();
        return nullptr;
    }
    std::unique_ptr<zendra::Folder> folder = real->OpenFolder(path, error);
    return folder ? Wrap(std::move(folder), path) : nullptr;
}

bool TestDisk::Exists(const std::string& path) {
    if (!existsBelow.empty() && path.compare(0, existsBelow.size(), existsBelow) == 0) return true;
    return real->Exists(path);
}

std::unique_ptr<zendra::Folder> TestDisk::Wrap(std::unique_ptr<zendra::Folder> folder,
                                               const std::string& path) {
    return std::make_unique<TestFolder>(*this, std::move(folder), path);
}

}  // namespace zendra::test
