#include "cvsroot_texts.h"

#include <cstddef>
#include <iterator>

#include "disk.h"

namespace zendra::texts {

std::string_view CvsRootProblemText(CvsRootProblem problem) {
    // By value, from kNone on.
    static constexpr std::string_view kTexts[] = {
        {},
        "the CVSROOT is empty",
        "the CVSROOT holds a line break",
        "no ':' closes the method",
        "the method is none of those cvs knows",
        // One text on two lines.
        ("an option of the method is unknown, has no value or a wrong one, or does not fit the "
         "method"),
        "the repository path is missing",
        "the repository path is not absolute",
        "the port is not a number from 1 to 65535",
        "only pserver, gserver, kserver and extssh take a port",
        "only pserver takes a password",
        "the host is missing",
        "the host is not a host name",
    };
    static_assert(std::size(kTexts) == static_cast<size_t>(CvsRootProblem::kBadHost) + 1);
    const auto index = static_cast<size_t>(problem);
    return index < std::size(kTexts) ? kTexts[index] : "the CVSROOT cannot be read";
}

std::string_view CvsRootForms() {
    if constexpr (kDrivePaths) {
        return "A CVSROOT takes one of these forms:\n"
               "  :method[;option=value...]:[[user][:password]@]host[:[port]]/path\n"
               "      (method pserver, gserver, kserver, ext, extssh or server)\n"
               "  [user@]host:/path\n"
               "  :local:/path or :fork:/path\n"
               "  /path\n"
               "  C:\\path or C:/path\n";
    } else {
        return "A CVSROOT takes one of these forms:\n"
               "  :method[;option=value...]:[[user][:password]@]host[:[port]]/path\n"
               "      (method pserver, gserver, kserver, ext, extssh or server)\n"
               "  [user@]host:/path\n"
               "  :local:/path or :fork:/path\n"
               "  /path\n";
    }
}

}  // namespace zendra::texts
