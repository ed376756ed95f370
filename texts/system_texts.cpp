/*
 * Words what the engine reports: operation names and descriptions, page titles, a run's log lines
 * and summary, failures and refusals. Fixed texts sit in tables read by enumeration value through
 * Lookup. The log builders append to the caller's string, end each line with \r\n and write paths
 * through AppendPath. WordRefusal and NewRootRefusalForTerminal join a refusal's words with the
 * CVSROOT problem, note and forms from cvsroot_texts.
 */
#include "system_texts.h"

#include <cstddef>
#include <iterator>

#include "path_display.h"

namespace zendra::texts {
namespace {

// The texts of each value of an enumeration, by its value.
template <typename Enum, size_t N>
const char* Lookup(const char* const (&table)[N], Enum value) {
    const auto index = static_cast<size_t>(value);
    // An out-of-range value yields an empty text rather than a read past the table, so each
    // table's rows must follow its enumeration's values from 0.
    return index < N ? table[index] : "";
}

constexpr const char* kOperationNames[] = {
    "Change CVSROOT (server binding)",    // kChangeRoot
    "Clean unnecessary temporary files",  // kCleanTemporaries
};
constexpr const char* kOperationDescriptions[] = {
    // kChangeRoot
    "    This operation allows to change server bindings of working copy of files. The program "
    "will recursively scan and replace content of /cvs/root files containing CVSROOT. \n    "
    "Changing some parts of CVSROOT you can change username, protocol, server address and path.",
    // kCleanTemporaries
    "    Deleting some unnecessary temporary files you can gain some space on you local file "
    "system. Such temporary files can appears during certain CVS operations like merge or "
    "updating.\n",
};
constexpr const char* kStartLines[] = {
    "Starting changing CVSROOT:\r\n\r\n",
    "Starting deleting of temporary files:\r\n\r\n",
};
constexpr const char* kVerdictNames[] = {"Modified", "Skipped",   "Deleted",
                                         "Error",    "Unchanged", "Kept"};

// The engine's own failures, by value from kNotRegularFile (1) on.
constexpr const char* kDiskErrors[] = {
    "Not a regular file",
    "Is a symbolic link",
    "Folder was replaced while it was walked",
    "File was replaced while it was read or rewritten",
    "File is read-only",
    "Names a path in neither the old nor the new repository",
    "Its file still has a merge conflict",
};
// DiskError counts from 1, so the value of kConflictOpen must equal the number of texts; ErrorText
// reads value 1 at index 0.
static_assert(std::size(kDiskErrors) == static_cast<size_t>(DiskError::kConflictOpen));

// Each refusal: the words before its path, whether the path follows, the words after it, and
// the caption.
struct RefusalWords {
    const char* lead;
    bool path;
    const char* caption;
};
// WordRefusal indexes these rows by RefusalKind's value, so they follow its order, one row per
// kind as the trailing notes name them.
constexpr RefusalWords kRefusals[] = {
    {"You must define folder for processing", false, "Error"},                 // kNoFolder
    {"You specifiy not existing folder, please change it:\n", true, "Error"},  // kFolderNotFound
    {"You specify folder not managed by CVS:\n", true, "error"},               // kNotManagedByCvs
    {"Cannot read CVSROOT from:\n", true, "error"},                            // kRootLineTooLong
    {"Cannot read CVSROOT from:\n", true, "error"},                            // kRootUnreadable
    {"You must define new CVSROOT", false, "error"},                           // kNoNewRoot
    {"The new CVSROOT cannot be used by cvs: ", false, "error"},               // kNewRootUnusable
};

}  // namespace

const char* OperationName(Operation operation) {
    return Lookup(kOperationNames, operation);
}

const char* OperationDescription(Operation operation) {
    return Lookup(kOperationDescriptions, operation);
}

std::string PrepareTitle(Operation operation) {
    return std::string(OperationName(operation)) + " (prepare)";
}

std::string FinalTitle(Operation operation) {
    return std::string(OperationName(operation)) +
           (operation == Operation::kChangeRoot ? " (Final operation) " : " (final operation) ");
}

std::string RootNoteLines(std::string_view newRoot) {
    const std::string note = CvsRootNoteText(newRoot);
    // For example "Note: cvs 1.12 does not know the method ssh (it reads :ext: with CVS_RSH=ssh)."
    // then an empty line; an empty note adds nothing to the log.
    return note.empty() ? note : "Note: " + note + ".\r\n\r\n";
}

const char* VerdictName(Verdict verdict) {
    return Lookup(kVerdictNames, verdict);
}

const char* StartLine(Operation operation) {
    return Lookup(kStartLines, operation);
}

std::vector<std::string> SummaryLines(Operation operation, const Counts& counts, bool stopped) {
    // kChangeRoot reports processed and skipped counts, and other operations report deleted ones;
    // errors always close the list. A finished clean with done 3 and no errors gives "Finished.",
    // "3 files deleted", "0 errors".
    std::vector<std::string> lines = {stopped ? "Stopped." : "Finished."};
    if (operation == Operation::kChangeRoot) {
        lines.push_back(std::to_string(counts.done) + " files processed");
        lines.push_back(std::to_string(counts.skipped) + " files skipped");
        // Only zendra-cvs leaves a Root that holds the new root already; the wizard has no such
        // line.
        if (counts.unchanged > 0)
            lines.push_back(std::to_string(counts.unchanged) + " files unchanged");
    } else {
        lines.push_back(std::to_string(counts.done) + " files deleted");
    }
    lines.push_back(std::to_string(counts.errors) + " errors");
    return lines;
}

std::string Summary(Operation operation, const Counts& counts, bool stopped) {
    std::string summary;
    for (const std::string& line : SummaryLines(operation, counts, stopped)) {
        // Each line is preceded by a line end, and every line after the first also by a tab. That
        // example thus becomes "\r\nFinished.\r\n\t3 files deleted\r\n\t0 errors", with no line
        // end after the last line.
        summary += summary.empty() ? "\r\n" : "\r\n\t";
        summary += line;
    }
    return summary;
}

void AppendFolderLine(std::string& out, std::string_view path) {
    out += "Examining folder:\t";
    AppendPath(out, path);
    out += "\r\n";
}

void AppendVerdictLine(std::string& out, Verdict verdict, std::string_view path) {
    out += '\t';
    out += VerdictName(verdict);
    out += ":\t";
    AppendPath(out, path);
    out += "\r\n";
}

std::string ErrorText(const std::error_code& error) {
    // Failures of any other category, such as the system's, keep the words their category gives.
    if (error.category() != DiskCategory()) return error.message();
    // The value-1 index wraps for 0 or negative values, but the >= 1 test rejects those first.
    // kNotRegularFile (1) reads index 0, and a value past the table gets "Unknown error".
    const auto index = static_cast<size_t>(error.value()) - 1;
    return error.value() >= 1 && index < std::size(kDiskErrors) ? kDiskErrors[index]
                                                                : "Unknown error";
}

void PathAsItIs(std::string& out, std::string_view path) {
    out += path;
}

Worded WordRefusal(const Refusal& refusal, PathWriter appendPath) {
    const RefusalWords& words = kRefusals[static_cast<size_t>(refusal.kind)];
    Worded worded{words.lead, words.caption};
    // The path goes right after the lead; the leads that take a path end with a line feed, so the
    // path stands on a line of its own.
    if (words.path) appendPath(worded.text, refusal.path);
    switch (refusal.kind) {
        case RefusalKind::kRootLineTooLong:
            worded.text += "\nIts first line is too long to be a CVSROOT.";
            break;
        case RefusalKind::kRootUnreadable:
            worded.text += '\n';
            worded.text += ErrorText(refusal.error);
            break;
        case RefusalKind::kNewRootUnusable:
            // The lead ends with ": ", so the problem follows it, then "; " and the client's note
            // when there is one, then a stop, an empty line and the forms.
            worded.text += CvsRootProblemText(refusal.rootProblem);
            if (refusal.rootNote) {
                worded.text += "; ";
                worded.text += CvsRootNoteText(*refusal.rootNote);
            }
            worded.text += ".\n\n";
            worded.text += CvsRootForms();
            worded.text.pop_back();  // the last form's line end
            break;
        default:
            break;
    }
    return worded;
}

std::string NewRootRefusalForTerminal(CvsRootProblem problem,
                                      const std::optional<CvsRootNote>& note) {
    // A root holding a line break or any control character gets this one text, without the problem
    // text, note or forms.
    if (problem == CvsRootProblem::kLineBreak || problem == CvsRootProblem::kControlCharacter)
        return "a CVSROOT is one line of text: NEWROOT holds a control character";
    std::string text = "NEWROOT cannot be used by cvs: ";
    text += CvsRootProblemText(problem);
    if (note) {
        text += "; ";
        text += CvsRootNoteText(*note);
    }
    // Only one line feed parts the reason from the forms here, where WordRefusal puts a stop and
    // an empty line.
    text += '\n';
    text += CvsRootForms();
    text.pop_back();  // the last form's line end
    return text;
}

}  // namespace zendra::texts
