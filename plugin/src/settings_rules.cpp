#include "settings_rules.h"

#include "cvsroot.h"
#include "cvsroot_texts.h"
#include "no_case.h"

namespace zendra::scc {

namespace {

// What is wrong with a root that cvs would not read: in the words the wizard and zendra-cvs use
// for a new root, then the forms a CVSROOT takes, one a line.
// A method that only the other client knows is named, with what the platform's client reads.
std::string Describe(CvsRootProblem problem, std::string_view root) {
    std::string_view forms = texts::CvsRootForms();
    if (!forms.empty() && forms.back() == '\n') forms.remove_suffix(1);  // the last form's line end
    std::string why(texts::CvsRootProblemText(problem));
    if (const std::optional<CvsRootNote> note = UnknownMethodNoteFor(root))
        why += "; " + texts::CvsRootNoteText(*note);
    return "The default CVSROOT cannot be used by cvs: " + why + ".\n\n" + std::string(forms);
}

}  // namespace

std::optional<std::string> CvsRootProblemMessage(std::string_view root) {
    if (root.empty()) return std::nullopt;  // no default repository
    CvsRootProblem problem = CvsRootProblem::kNone;
    const std::optional<CvsRoot> parsed = ParseCvsRoot(root, &problem);
    if (!parsed) return Describe(problem, root);
    // A stored setting is no place for a password, although cvs would read one.
    if (!parsed->password.empty()) {
        return "The default CVSROOT cannot hold a password: \"cvs login\" keeps it for you.";
    }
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
