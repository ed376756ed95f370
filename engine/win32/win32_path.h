// The paths that the Win32 disk layer hands to the system. The walk goes past MAX_PATH, which the
// -A file functions do not: this layer alone takes the -W functions, each path given as a full
// path with the "\\?\" prefix (which lifts the limit) in UTF-16.
#pragma once

#include <string>

namespace zendra {

// path, bytes in the code page of the -A functions, in the form the -W functions take past
// MAX_PATH: made full (relative to the current folder, '/' as '\'), then "\\?\" before it, or
// "\\?\UNC\" in place of the "\\" of a share's. A path in that form already is only converted.
std::wstring LongPath(const std::string& path);

}  // namespace zendra
