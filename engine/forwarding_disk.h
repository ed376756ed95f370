// Bases for layers that wrap another file-system layer and change only part of what it does.
//
// Every method forwards to the wrapped object. A layer overrides what it changes, and the Wrap
// methods to wrap what is opened through it (by default what is opened is handed out as it is).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "disk.h"

namespace zendra {

class ForwardingFile : public File {
public:
    explicit ForwardingFile(std::unique_ptr<File> real) : m_real(std::move(real)) {}

    std::error_code ReadFirstLine(size_t limit, std::string& line, bool& cut) override {
        return m_real->ReadFirstLine(limit, line, cut);
    }
    std::error_code ReadAll(size_t limit, std::string& bytes, bool& cut) override {
        return m_real->ReadAll(limit, bytes, cut);
    }
    bool IsReadOnly() override { return m_real->IsReadOnly(); }
    std::error_code MakeWritable() override { return m_real->MakeWritable(); }
    void RestoreProtection() override { m_real->RestoreProtection(); }
    std::error_code Replace(std::string_view bytes) override { return m_real->Replace(bytes); }
    std::error_code CheckMakeWritable() override { return m_real->CheckMakeWritable(); }
    std::error_code CheckReplace(bool afterMakeWritable) override {
        return m_real->CheckReplace(afterMakeWritable);
    }

protected:
    File& real() { return *m_real; }

private:
    std::unique_ptr<File> m_real;
};

class ForwardingFolder : public Folder {
public:
    explicit ForwardingFolder(std::unique_ptr<Folder> real) : m_real(std::move(real)) {}

    bool Next(DirEntry& entry, std::error_code& error) override {
        return m_real->Next(entry, error);
    }
    std::unique_ptr<Folder> OpenFolder(std::string_view name, std::error_code& error) override {
        std::unique_ptr<Folder> folder = m_real->OpenFolder(name, error);
        return folder ? WrapFolder(std::move(folder), name) : nullptr;
    }
    std::unique_ptr<File> OpenFile(std::string_view name, std::error_code& error) override {
        std::unique_ptr<File> file = m_real->OpenFile(name, error);
        return file ? WrapFile(std::move(file), name) : nullptr;
    }
    bool Exists(std::string_view name) override { return m_real->Exists(name); }
    std::error_code Remove(std::string_view name) override { return m_real->Remove(name); }
    std::error_code CheckRemove(std::string_view name) override {
        return m_real->CheckRemove(name);
    }
    std::error_code Sync() override { return m_real->Sync(); }

protected:
    // What this layer makes of a subfolder or a file named name, opened through it.
    virtual std::unique_ptr<Folder> WrapFolder(std::unique_ptr<Folder> folder,
                                               std::string_view name) {
        (void)name;
        return folder;
    }
    virtual std::unique_ptr<File> WrapFile(std::unique_ptr<File> file, std::string_view name) {
        (void)name;
        return file;
    }
    Folder& real() { return *m_real; }

private:
    std::unique_ptr<Folder> m_real;
};

class ForwardingDisk : public Disk {
public:
    // Works over real, which must outlive it and everything opened through it.
    explicit ForwardingDisk(Disk& real) : m_real(&real) {}
    // Works over a layer of its own.
    explicit ForwardingDisk(std::unique_ptr<Disk> own)
        : m_own(std::move(own)), m_real(m_own.get()) {}

    std::unique_ptr<Folder> OpenFolder(const std::string& path, std::error_code& error) override {
        std::unique_ptr<Folder> folder = m_real->OpenFolder(path, error);
        return folder ? WrapFolder(std::move(folder), path) : nullptr;
    }
    bool Exists(const std::string& path) override { return m_real->Exists(path); }

protected:
    // What this layer makes of the top folder of a walk, at path.
    virtual std::unique_ptr<Folder> WrapFolder(std::unique_ptr<Folder> folder,
                                               const std::string& path) {
        (void)path;
        return folder;
    }
    Disk& real() { return *m_real; }

private:
    std::unique_ptr<Disk> m_own;
    Disk* m_real;
};

}  // namespace zendra
