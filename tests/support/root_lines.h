// The first line of a Root file named by its path, read as the engine reads one (root_file.h):
// for tests that look at a Root by its path rather than through a run.
#pragma once

#include <string>

#include "disk.h"
#include "root_file.h"

namespace zendra::test {

// The Root at path, opened by name inside its folder, which disk opens by its path.
RootLine ReadRootLineAt(Disk& disk, const std::string& path);

}  // namespace zendra::test
