// The CVSROOT in words for the user: why a text is not one, and the forms one takes. A library of
// its own beside the system's texts, position-independent, for the plug-in stand-in (a shared
// library) words a refused CVSROOT with them too.
#pragma once

#include <string>
#include <string_view>

#include "cvsroot.h"

namespace zendra::texts {

// What is wrong, in a few words, without a final stop: "the port is not a number from 1 to
// 65535". Empty for kNone.
std::string_view CvsRootProblemText(CvsRootProblem problem);

// The forms a CVSROOT may take, as cvs 1.12 and CVSNT read them: a heading line and one line
// per form, every line ending with a line feed; no line is longer than 72 characters, so that a
// message box does not break a form.
std::string_view CvsRootForms();

// A client's name for the user: "cvs 1.12", "CVSNT".
std::string_view CvsClientName(CvsClient client);

// What the platform's client reads in the place of a method it does not know (for ssh on Linux:
// ":ext: with CVS_RSH=ssh"); empty when there is nothing to offer.
std::string_view InsteadOfMethod(CvsClient client, std::string_view method);

// A note in words, on one line without a final stop: "cvs 1.12 does not know the method ssh
// (it reads :ext: with CVS_RSH=ssh)", "cvs 1.12 cannot read it: the repository path is not
// absolute".
std::string CvsRootNoteText(const CvsRootNote& note);
// The note for a new root, in words; empty when there is none (CvsRootNoteFor).
std::string CvsRootNoteText(std::string_view root);

}  // namespace zendra::texts
