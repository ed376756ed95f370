#include "dry_run_disk.h"

namespace zendra {
namespace {

class DryRunFile final : public ForwardingFile {
public:
    using ForwardingFile::ForwardingFile;

    // Once MakeWritable would have lifted the protection, the file is taken as writable.
    bool IsReadOnly() override { return !m_lifted && real().IsReadOnly(); }
    std::error_code MakeWritable() override {
        const std::error_code error = real().CheckMakeWritable();
        if (!error) m_lifted = true;
        return error;
    }
    void RestoreProtection() override { m_lifted = false; }
    std::error_code Replace(std::string_view) override { return real().CheckReplace(m_lifted); }
    std::error_code CheckReplace(bool afterMakeWritable) override {
        return real().CheckReplace(afterMakeWritable || m_lifted);
    }

private:
    bool m_lifted = false;  // MakeWritable would have lifted the protection
};

class DryRunFolder final : public ForwardingFolder {
public:
    using ForwardingFolder::ForwardingFolder;

    std::error_code Remove(std::string_view name) override { return real().CheckRemove(name); }
    // Nothing was written, so nothing is to be made durable.
    std::error_code Sync() override { return {}; }

protected:
    std::unique_ptr<Folder> WrapFolder(std::unique_ptr<Folder> folder, std::string_view) override {
        return std::make_unique<DryRunFolder>(std::move(folder));
    }
    std::unique_ptr<File> WrapFile(std::unique_ptr<File> file, std::string_view) override {
        return std::make_unique<DryRunFile>(std::move(file));
    }
};

}  // namespace

std::unique_ptr<Folder> DryRunDisk::WrapFolder(std::unique_ptr<Folder> folder, const std::string&) {
    return std::make_unique<DryRunFolder>(std::move(folder));
}

}  // namespace zendra
