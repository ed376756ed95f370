// The system's texts in one table: the lines of a run's log, its summary, the operations' names
// and descriptions, the wizard's page titles and questions, why a folder or a root is refused (the
// CVSROOT's problems and forms in cvsroot_texts.h), and why an action failed. The wizard and
// zendra-cvs word what the engine tells with these, and with nothing else.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cvsroot_texts.h"
#include "job.h"

namespace zendra::texts {

// The name of an operation, as the wizard lists it.
const char* OperationName(Operation operation);
// What an operation does, in the words the wizard's Operation page shows below the list.
const char* OperationDescription(Operation operation);

// The titles of the wizard's pages: the Operation page's, and those of an operation's Root page
// and run page, which begin with its name.
inline constexpr char kChooseTitle[] = "Choose operation";
std::string PrepareTitle(Operation operation);
std::string FinalTitle(Operation operation);

// A question the wizard asks, and the caption of its box.
struct Question {
    const char* text;
    const char* caption;
};
inline constexpr Question kAbortQuestion{"Abort operation?", "request"};  // "Stop" during a run
inline constexpr Question kQuitQuestion{"Quit CVS tools?", "Request"};    // "Exit", closing
// The title of the wizard's folder picker ("Browse").
inline constexpr char kPickerTitle[] = "Select directory";

// The lines a run's log starts with, after its first line, for a new root that the platform's
// client cannot read ("Note: " and why, then an empty line); empty when it can.
std::string RootNoteLines(std::string_view newRoot);

// The name of a verdict as the log writes it: "Modified", "Skipped", "Deleted", "Error",
// "Unchanged", "Kept".
const char* VerdictName(Verdict verdict);

// The first line of the log of a run, with an empty line after it.
const char* StartLine(Operation operation);

// The end of the log of a run: "Finished." or, when a stop cut the run short, "Stopped.", then
// its counters, one a line; the Root files left unchanged only when there are some.
std::string Summary(Operation operation, const Counts& counts, bool stopped);
// The same lines without line ends or indent: "Finished.", "3 files deleted", "0 errors".
std::vector<std::string> SummaryLines(Operation operation, const Counts& counts, bool stopped);

// The log's line for a folder entered ("Examining folder:" and the path) and for a verdict
// (a tab, the verdict's name and the path), each ended with "\r\n", appended to out. The path
// shows as a log shows paths (AppendPath).
void AppendFolderLine(std::string& out, std::string_view path);
void AppendVerdictLine(std::string& out, Verdict verdict, std::string_view path);

// Why an action failed, for the user: the engine's own failures (DiskError) in these words, the
// system's as the system words them.
std::string ErrorText(const std::error_code& error);

// The last line of a dry run, on a terminal and in its log.
inline constexpr char kDryRunLine[] = "Dry run: nothing was changed.";

// A refusal in words: the text (its path as appendPath writes it) and the caption of the
// message box that shows it.
struct Worded {
    std::string text;
    std::string caption;
};
using PathWriter = void (*)(std::string& out, std::string_view path);
// Writes a path as it is, byte for byte.
void PathAsItIs(std::string& out, std::string_view path);
Worded WordRefusal(const Refusal& refusal, PathWriter appendPath = PathAsItIs);

// A new root refused, as zendra-cvs says it (NEWROOT being its argument), with what the
// platform's client reads instead of a method it does not know (Refusal::rootNote).
std::string NewRootRefusalForTerminal(CvsRootProblem problem,
                                      const std::optional<CvsRootNote>& note = std::nullopt);

}  // namespace zendra::texts
