/*
 * Wraps each folder and file opened through the real layer in a dry-run twin. Reads and listings
 * go straight through. Each change is answered by the wrapped object's matching Check call, and
 * that error is returned as the change's result. A subfolder or file opened below a dry-run folder
 * is wrapped too, so the whole tree reached from DryRunDisk::OpenFolder stays unchanged. A file
 * records in m_lifted whether MakeWritable would have worked, so a later IsReadOnly or Replace
 * answers as it would after a real lift.
 */
#include "dry_run_disk.h"

namespace zendra {
namespace {

class DryRunFile final : public File {
public:
    explicit DryRunFile(std::unique_ptr<File> real) : m_real(std::move(real)) {}

    std::error_code ReadFirstLine(size_t limit, std::string& line, bool& cut) override {
        return m_real->ReadFirstLine(limit, line, cut);
    }
    // Once MakeWritable would have lifted the protection, the file is taken as writable.
    bool IsReadOnly() override { return !m_lifted && m_real->IsReadOnly(); }
    // Only a successful check records the lift; a failing MakeWritable leaves IsReadOnly reporting
    // the real file's protection.
    std::error_code MakeWritable() override {
        const std::error_code error = m_real->CheckMakeWritable();
        if (!error) m_lifted = true;
        return error;
    }
    // Drops the recorded lift, so IsReadOnly again gives the wrapped file's answer.
    void RestoreProtection() override { m_lifted = false; }
    std::error_code Replace(std::string_view bytes) override {
        (void)bytes;
        // The bytes are never written; the check runs as if after MakeWritable whenever a lift was
        // recorded.
        return m_real->CheckReplace(m_lifted);
    }
    std::error_code CheckMakeWritable() override { return m_real->CheckMakeWritable(); }
    std::error_code CheckReplace(bool afterMakeWritable) override {
        // Either the caller's claim or a lift recorded earlier counts as the file having been made
        // writable.
        return m_real->CheckReplace(afterMakeWritable || m_lifted);
    }

private:
    std::unique_ptr<File> m_real;
    bool m_lifted = false;  // MakeWritable would have lifted the protection
};

class DryRunFolder final : public Folder {
public:
    explicit DryRunFolder(std::unique_ptr<Folder> real) : m_real(std::move(real)) {}

    bool Next(DirEntry& entry, std::error_code& error) override {
        return m_real->Next(entry, error);
    }
    std::unique_ptr<Folder> OpenFolder(std::string_view name, std::error_code& error) override {
        std::unique_ptr<Folder> real = m_real->OpenFolder(name, error);
        // A null from the wrapped layer is passed on with its error; otherwise the subfolder is
        // wrapped, so changes below it are not made either.
        return real ? std::make_unique<DryRunFolder>(std::move(real)) : nullptr;
    }
    std::unique_ptr<File> OpenFile(std::string_view name, std::error_code& error) override {
        std::unique_ptr<File> real = m_real->OpenFile(name, error);
        return real ? std::make_unique<DryRunFile>(std::move(real)) : nullptr;
    }
    bool Exists(std::string_view name) override { return m_real->Exists(name); }
    // The entry stays; only the check's error is returned.
    std::error_code Remove(std::string_view name) override { return m_real->CheckRemove(name); }
    std::error_code CheckRemove(std::string_view name) override {
        return m_real->CheckRemove(name);
    }
    // Nothing was written, so nothing is to be made durable.
    std::error_code Sync() override { return {}; }

private:
    std::unique_ptr<Folder> m_real;
};

}  // namespace

std::unique_ptr<Folder> DryRunDisk::OpenFolder(const std::string& path, std::error_code& error) {
    std::unique_ptr<Folder> real = m_real.OpenFolder(path, error);
    return real ? std::make_unique<DryRunFolder>(std::move(real)) : nullptr;
}

}  // namespace zendra
