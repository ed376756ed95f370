/*
 * Wraps a Disk so that everything opened through it is wrapped too. RootLineFolder passes each
 * call to the real folder but wraps the folders and files it opens. RootLineFile passes every call
 * through except ReadFirstLine, which drops the line end from a first line equal to the root.
 * Every wrapper refers to the same root string held by RootLineDisk, so that disk must outlive all
 * of them.
 */
#include "root_line_disk.h"

namespace zendra::cli {
namespace {

class RootLineFile final : public File {
public:
    RootLineFile(std::unique_ptr<File> real, const std::string& root)
        : m_real(std::move(real)), m_root(root) {}

    std::error_code ReadFirstLine(size_t limit, std::string& line, bool& cut) override {
        const std::error_code error = m_real->ReadFirstLine(limit, line, cut);
        // Only a read line that succeeded and was not cut is trimmed. With root /cvs, "/cvs\r\n"
        // becomes "/cvs", while "/cvs2\n" and "/cvs \n" stay as they are.
        if (!error && !cut && line.starts_with(m_root)) {
            const std::string_view end = std::string_view(line).substr(m_root.size());
            if (end == "\n" || end == "\r\n") line.resize(m_root.size());
        }
        return error;
    }
    bool IsReadOnly() override { return m_real->IsReadOnly(); }
    std::error_code MakeWritable() override { return m_real->MakeWritable(); }
    void RestoreProtection() override { m_real->RestoreProtection(); }
    std::error_code Replace(std::string_view bytes) override { return m_real->Replace(bytes); }
    std::error_code CheckMakeWritable() override { return m_real->CheckMakeWritable(); }
    std::error_code CheckReplace(bool afterMakeWritable) override {
        return m_real->CheckReplace(afterMakeWritable);
    }

private:
    std::unique_ptr<File> m_real;
    // A reference to the RootLineDisk's own m_root, passed down unchanged through every nested
    // folder.
    const std::string& m_root;
};

class RootLineFolder final : public Folder {
public:
    RootLineFolder(std::unique_ptr<Folder> real, const std::string& root)
        : m_real(std::move(real)), m_root(root) {}

    bool Next(DirEntry& entry, std::error_code& error) override {
        return m_real->Next(entry, error);
    }
    std::unique_ptr<Folder> OpenFolder(std::string_view name, std::error_code& error) override {
        std::unique_ptr<Folder> real = m_real->OpenFolder(name, error);
        // A subfolder is wrapped as well, so the whole tree reads the same. A null result passes
        // through with the real layer's error.
        return real ? std::make_unique<RootLineFolder>(std::move(real), m_root) : nullptr;
    }
    std::unique_ptr<File> OpenFile(std::string_view name, std::error_code& error) override {
        std::unique_ptr<File> real = m_real->OpenFile(name, error);
        return real ? std::make_unique<RootLineFile>(std::move(real), m_root) : nullptr;
    }
    bool Exists(std::string_view name) override { return m_real->Exists(name); }
    std::error_code Remove(std::string_view name) override { return m_real->Remove(name); }
    std::error_code CheckRemove(std::string_view name) override {
        return m_real->CheckRemove(name);
    }
    std::error_code Sync() override { return m_real->Sync(); }

private:
    std::unique_ptr<Folder> m_real;
    const std::string& m_root;
};

}  // namespace

// Only folders are wrapped here; Exists goes straight to the real disk.
std::unique_ptr<Folder> RootLineDisk::OpenFolder(const std::string& path, std::error_code& error) {
    std::unique_ptr<Folder> real = m_real.OpenFolder(path, error);
    return real ? std::make_unique<RootLineFolder>(std::move(real), m_root) : nullptr;
}

}  // namespace zendra::cli
