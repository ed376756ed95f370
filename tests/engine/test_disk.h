// A file-system layer for tests: the real one underneath, with folder listings in name order (so
// that logs can be compared byte for byte) and failures injected for chosen paths.
#pragma once

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "disk.h"

namespace zendra::test {

// Forwards every call to its own system disk, except calls on a path listed in one of the sets
// below; directory listings come back sorted by name.
class TestDisk : public Disk {
public:
    // Each set holds exact path strings, matched by count(path), so a path spelled with another
    // separator or a trailing slash is not matched; a path in forceReadOnly reads as read-only
    // until MakeWritable succeeds for it.
    std::set<std::string> failOpenDir, failRemove, forceReadOnly, failMakeWritable, failReplace;
    // Counts every OpenDir call, including those refused by failOpenDir or by the real disk.
    int openDirCalls = 0;

    std::unique_ptr<DirReader> OpenDir(const std::string& path) override {
        ++openDirCalls;
        if (failOpenDir.count(path)) return nullptr;
        // The real reader is used up here and dropped at return; only the copied entries outlive
        // this call.
        std::unique_ptr<DirReader> real = m_real->OpenDir(path);
        if (!real) return nullptr;
        auto sorted = std::make_unique<SortedReader>();
        DirEntry entry;
        while (real->Next(entry))
            sorted->entries.push_back(entry);
        // Byte order of std::string, so "B" lists before "a" and ".#.x" before "x".
        std::sort(sorted->entries.begin(), sorted->entries.end(),
                  [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
        return sorted;
    }
    bool Exists(const std::string& path) override { return m_real->Exists(path); }
    std::string ReadFirstLine(const std::string& path) override {
        return m_real->ReadFirstLine(path);
    }
    bool IsReadOnly(const std::string& path) override {
        return forceReadOnly.count(path) || m_real->IsReadOnly(path);
    }
    bool MakeWritable(const std::string& path) override {
        if (failMakeWritable.count(path)) return false;
        // Erased before the real call, so the forced flag is gone even when the real MakeWritable
        // then fails.
        forceReadOnly.erase(path);
        return m_real->MakeWritable(path);
    }
    bool ReplaceContent(const std::string& path, std::string_view bytes) override {
        // An injected failure returns before the real disk is reached, so the file is left as it
        // was.
        return !failReplace.count(path) && m_real->ReplaceContent(path, bytes);
    }
    bool Remove(const std::string& path) override {
        return !failRemove.count(path) && m_real->Remove(path);
    }

private:
    struct SortedReader : DirReader {
        std::vector<DirEntry> entries;
        size_t next = 0;
        // Hands the entries out in sorted order, then returns false on this and every later call.
        bool Next(DirEntry& entry) override {
            if (next == entries.size()) return false;
            entry = entries[next++];
            return true;
        }
    };
    std::unique_ptr<Disk> m_real = MakeSystemDisk();
};

}  // namespace zendra::test
