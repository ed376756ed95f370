#include "settings_rules.h"

#include <cctype>

#include "cvsroot.h"

namespace zendra::scc {

namespace {

constexpr std::string_view kFormatHint =
    "Write it as an absolute path such as /var/lib/cvsroot, or as :method:[user@]host:/path such "
    "as :pserver:anonymous@cvs.example.org:/cvsroot.";

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The method of a root that begins with ":", as written (without its options); empty for a root
// without one.
std::string_view WrittenMethod(std::string_view root) {
    if (root.empty() || root.front() != ':') return {};
    std::string_view head = root.substr(1);
    head = head.substr(0, head.find(':'));
    // The first part that is not empty, before any ";option".
    while (!head.empty() && head.front() == ';')
        head.remove_prefix(1);
    return head.substr(0, head.find(';'));
}

std::string Describe(std::string_view root, CvsRootProblem problem) {
    const std::string_view method = WrittenMethod(root);
    const bool local = EqualNoCase(method, "local") || EqualNoCase(method, "fork");
    const std::string hint(kFormatHint);
    switch (problem) {
        case CvsRootProblem::kNone:
        case CvsRootProblem::kEmpty:
        case CvsRootProblem::kPasswordNotAllowed:
            break;
        case CvsRootProblem::kLineBreak:
            return "The CVSROOT must be a single line. " + hint;
        case CvsRootProblem::kBadSyntax:
            return "The access method is not closed with \":\". " + hint;
        case CvsRootProblem::kUnknownMethod:
            return "\"" + std::string(method) +
                   "\" is not a CVS access method. Use one of: local, fork, ext, extssh, server, "
                   "pserver, gserver, kserver.";
        case CvsRootProblem::kBadOption:
            return "An option after the access method is unknown, has no value or a wrong one, "
                   "or does not fit the method. The options are proxy and proxyport (pserver and "
                   "gserver only), CVS_RSH, CVS_SERVER and Redirect.";
        case CvsRootProblem::kNoPath:
        case CvsRootProblem::kRelativePath:
            if (local) {
                const std::string m(method);
                return "A :" + m + ": repository must be an absolute path, for example :" + m +
                       ":/var/lib/cvsroot.";
            }
            if (method.empty() && root.find(':') == std::string_view::npos) {
                return "\"" + std::string(root) +
                       "\" is neither an absolute path nor a remote repository. " + hint;
            }
            return "The repository path after the host must be absolute (start with \"/\"). " +
                   hint;
        case CvsRootProblem::kBadPort:
            return "The port is not a valid port number; use 1 to 65535, or leave it out.";
        case CvsRootProblem::kPortNotAllowed:
            return "Only the pserver, gserver, kserver and extssh methods take a port; leave it "
                   "out.";
        case CvsRootProblem::kMissingHost:
            return "The CVSROOT names no host. " + hint;
        case CvsRootProblem::kBadHost:
            return "The host is not a valid host name: letters, digits and hyphens, in parts "
                   "separated by dots. " +
                   hint;
    }
    return "Do not put a password in the CVSROOT; \"cvs login\" keeps it for you.";
}

}  // namespace

std::optional<std::string> CvsRootProblemMessage(std::string_view root) {
    if (root.empty()) return std::nullopt;  // no default repository
    CvsRootProblem problem = CvsRootProblem::kNone;
    const std::optional<CvsRoot> parsed = ParseCvsRoot(root, &problem);
    if (!parsed) return Describe(root, problem);
    if (!parsed->password.empty()) return Describe(root, CvsRootProblem::kPasswordNotAllowed);
    return std::nullopt;
}

std::optional<std::string> CompressionProblemMessage(int level) {
    if (level < kMinCompression || level > kMaxCompression) {
        return "The compression level must be between " + std::to_string(kMinCompression) +
               " and " + std::to_string(kMaxCompression) + ".";
    }
    return std::nullopt;
}

std::string ProgramProblemMessage(ProgramProblem problem, std::string_view path,
                                  std::string_view example) {
    const std::string p(path);
    switch (problem) {
        case ProgramProblem::kNone:
            return {};
        case ProgramProblem::kEmpty:
            return "Enter the path of the cvs program.";
        case ProgramProblem::kNotFullPath:
            return "\"" + p + "\" is not a full path. Enter the full path of the cvs program, " +
                   "for example " + std::string(example) + ".";
        case ProgramProblem::kMissing:
            return p + " does not exist.";
        case ProgramProblem::kFolder:
            return p + " is a folder, not the cvs program.";
        case ProgramProblem::kNotExecutable:
            return p + " is not an executable program.";
    }
    return {};
}

std::optional<bool> ParseStoredFlag(std::string_view text) {
    if (EqualNoCase(text, "true") || text == "1") return true;
    if (EqualNoCase(text, "false") || text == "0") return false;
    return std::nullopt;
}

std::string_view TrimBlanks(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace zendra::scc
