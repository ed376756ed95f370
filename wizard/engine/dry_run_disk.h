// A file-system layer that changes nothing, for a dry run of the working-copy operations.
//
// It wraps another layer. Listing, opening and reading go to that layer as they are; every change
// (Folder::Remove, Folder::Sync, File::MakeWritable, File::RestoreProtection, File::Replace) is
// not made, and answers what the real change would most likely answer, as the wrapped layer
// foresees it (Folder::CheckRemove, File::CheckMakeWritable, File::CheckReplace). A walk over it
// is the same walk as a real one and writes the same log, the disk left as it was.
#pragma once

#include <memory>
#include <string>
#include <system_error>

#include "disk.h"

namespace zendra {

class DryRunDisk final : public Disk {
public:
    // Works over real, which must outlive it and everything opened through it.
    explicit DryRunDisk(Disk& real) : m_real(real) {}

    std::unique_ptr<Folder> OpenFolder(const std::string& path, std::error_code& error) override;
    bool Exists(const std::string& path) override { return m_real.Exists(path); }

private:
    Disk& m_real;
};

}  // namespace zendra
