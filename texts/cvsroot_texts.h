// The CVSROOT in words for the user: why a text is not one, and the forms one takes. A library of
// its own beside the system's texts, position-independent, for the plug-in stand-in (a shared
// library) words a refused CVSROOT with them too.
#pragma once

#include <string_view>

#include "cvsroot.h"

namespace zendra::texts {

// What is wrong, in a few words, without a final stop: "the port is not a number from 1 to
// 65535". Empty for kNone.
std::string_view CvsRootProblemText(CvsRootProblem problem);

// The forms a CVSROOT may take: a heading line and one line per form, every line ending with a
// line feed. On Windows it names a path with a drive too.
std::string_view CvsRootForms();

}  // namespace zendra::texts
