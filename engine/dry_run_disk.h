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

#include "forwarding_disk.h"

namespace zendra {

class DryRunDisk final : public ForwardingDisk {
public:
    using ForwardingDisk::ForwardingDisk;

protected:
    std::unique_ptr<Folder> WrapFolder(std::unique_ptr<Folder> folder,
                                       const std::string& path) override;
};

}  // namespace zendra
