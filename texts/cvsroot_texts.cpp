/*
 * Puts CVSROOT problems and notes into words for the user. CvsRootProblemText picks a fixed text
 * from a table indexed by the problem's value. CvsRootNoteText builds a one-line note from a
 * client's name and one of two things: an unknown method, with what InsteadOfMethod offers in its
 * place, or that problem text. The string_view overload asks CvsRootNoteFor for a note first, and
 * yields an empty string when there is none.
 */
#include "cvsroot_texts.h"

#include <cstddef>
#include <iterator>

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
        "only pserver, gserver, kserver and extssh take a port",  // as cvs 1.12 reads
        "only pserver takes a password",                          // as cvs 1.12 reads
        "the host is missing",
        "the host is not a host name",
        "the CVSROOT holds a control character",
    };
    // Compiles only when the table holds one text per value from kNone (index 0) through
    // kControlCharacter, so each value finds its text at its own index.
    static_assert(std::size(kTexts) == static_cast<size_t>(CvsRootProblem::kControlCharacter) + 1);
    const auto index = static_cast<size_t>(problem);
    // A value past the table gets a general text rather than a read past its end; kNone yields the
    // empty view at index 0.
    return index < std::size(kTexts) ? kTexts[index] : "the CVSROOT cannot be read";
}

std::string_view CvsRootForms() {
    return "A CVSROOT takes one of these forms (as cvs 1.12 or CVSNT reads it):\n"
           "  :method[;option=value...]:[[user][:password]@]host[:[port]][:]/path\n"
           "      cvs 1.12: pserver, gserver, kserver, ext, extssh or server\n"
           "      CVSNT: pserver, gserver, ext, server, ssh, sspi or sserver\n"
           "  [user@]host:/path\n"
           "  :local:/path or :fork:/path\n"
           "  /path\n"
           "  C:\\path or C:/path (CVSNT, and cvs 1.12 on Windows)\n";
}

std::string_view CvsClientName(CvsClient client) {
    return client == CvsClient::kCvsnt ? "CVSNT" : "cvs 1.12";
}

std::string_view InsteadOfMethod(CvsClient client, std::string_view method) {
    // Only two pairs get an alternative: cvs 1.12 with ssh, and CVSNT with extssh. CVSNT with ssh,
    // for one, gets the empty view.
    if (client == CvsClient::kCvs112 && method == "ssh") return ":ext: with CVS_RSH=ssh";
    if (client == CvsClient::kCvsnt && method == "extssh") return ":ssh:";
    return {};
}

std::string CvsRootNoteText(const CvsRootNote& note) {
    std::string text(CvsClientName(note.client));
    if (note.problem == CvsRootProblem::kUnknownMethod) {
        text += " does not know the method ";
        text += note.method;
        // With no alternative the parenthesis is left out: "CVSNT does not know the method foo".
        if (const std::string_view instead = InsteadOfMethod(note.client, note.method);
            !instead.empty()) {
            text += " (it reads ";
            text += instead;
            text += ')';
        }
    } else {
        text += " cannot read it: ";
        text += CvsRootProblemText(note.problem);
    }
    return text;
}

std::string CvsRootNoteText(std::string_view root) {
    const std::optional<CvsRootNote> note = CvsRootNoteFor(root);
    return note ? CvsRootNoteText(*note) : std::string();
}

}  // namespace zendra::texts
