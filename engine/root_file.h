// The Root file of a CVS folder: its first line names the repository. How that line is read, and
// when it names the root a change replaces.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

#include "disk.h"

namespace zendra {

// The longest first line a Root file may have: no CVSROOT comes near it. A longer one equals no
// root, and reading stops there.
inline constexpr size_t kMaxRootLine = size_t{64} * 1024;

// line without its final line feed, when it has one.
std::string_view WithoutLineFeed(std::string_view line);

// Whether a Root file's first line, as read in text mode (CR LF read as LF), names root: both are
// compared byte for byte without a final line feed, so that a root written with no line end,
// with LF or with CR LF is the same root.
bool SameRoot(std::string_view line, std::string_view root);

// Whether path names a Root or a Repository file of a CVS folder: whether it ends, whatever its
// letter case, with "cvs" + separator + "root" or "repository" (the Root files a change of root
// handles, found as the walk finds them).
bool NamesRootOrRepository(std::string_view path);

// The first line of a Root file, and why it could not be had.
struct RootLine {
    // In text mode, its line feed included; empty unless it was read whole.
    std::string line;
    bool found = false;    // an entry of that name exists
    bool tooLong = false;  // its first line is longer than kMaxRootLine
    std::error_code error;
};

// The first line of file, up to and including its first line feed, up to a NUL byte, with CR LF
// read as a line feed; reading stops past kMaxRootLine bytes.
RootLine ReadRootLine(File& file);
// The same of the file name of folder, opened by name and never through a link.
RootLine ReadRootLine(Folder& folder, std::string_view name);

}  // namespace zendra
