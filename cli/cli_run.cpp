#include "cli_run.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "cvsroot.h"
#include "cvsroot_texts.h"
#include "dry_run_disk.h"
#include "engine.h"
#include "file_actions.h"
#include "json.h"
#include "no_case.h"
#include "output.h"
#include "path_display.h"
#include "platform.h"
#include "root_file.h"
#include "stop_signals.h"
#include "system_texts.h"

namespace zendra::cli {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The progress line is redrawn, and the lines gathered for standard output written, this often.
constexpr auto kTick = 100ms;

// The current root of the walk that lists roots: no Root's first line equals it, as a first line
// ends at its first line feed, so every Root found is read, compared, told as skipped and left.
constexpr char kNoRoot[] = "\n\n";

std::string Shown(std::string_view path) {
    return ShowPath(path, PathDisplay::kTerminal);
}

// The longest new root, in characters: what the wizard's edit takes. A longer one is refused,
// never cut, which would write another root.
constexpr size_t kMaxNewRootChars = 999;

// The characters of text read as UTF-8: its bytes but those that continue a character.
size_t Characters(std::string_view text) {
    return size_t(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

bool HoldsControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F;
    });
}

// text without one final line end (LF or CR LF), as OLD may be typed with it.
std::string_view WithoutLineEnd(std::string_view text) {
    if (text.ends_with('\n')) text.remove_suffix(1);
    if (text.ends_with('\r')) text.remove_suffix(1);
    return text;
}

bool IsBlank(std::string_view text) {
    return text.find_first_not_of(" \t\n\r\v\f") == std::string_view::npos;
}

void AppendTerminalPath(std::string& out, std::string_view path) {
    AppendPath(out, path, PathDisplay::kTerminal);
}

// Whether path is folder or lies in its tree, by the text of both.
bool IsInTree(std::string_view path, std::string_view folder) {
    if (!path.starts_with(folder)) return false;
    return path.size() == folder.size() || folder.empty() || IsSeparator(folder.back()) ||
           IsSeparator(path[folder.size()]);
}

// The last part of a path.
std::string_view LastName(std::string_view path) {
    size_t at = path.size();
    while (at > 0 && !IsSeparator(path[at - 1]))
        --at;
    return path.substr(at);
}

const char* CommandName(Command command) {
    switch (command) {
        case Command::kRoot:
            return "root";
        case Command::kSetRoot:
            return "set-root";
        case Command::kClean:
            return "clean";
        case Command::kRoots:
            return "roots";
    }
    return "";
}

const char* JsonVerdict(Verdict verdict) {
    switch (verdict) {
        case Verdict::kModified:
            return "modified";
        case Verdict::kSkipped:
            return "skipped";
        case Verdict::kDeleted:
            return "deleted";
        case Verdict::kError:
            return "error";
        case Verdict::kUnchanged:
            return "unchanged";
        case Verdict::kKept:
            return "kept";
    }
    return "";
}

void AppendField(std::string& out, std::string_view key, std::string_view text) {
    out += ',';
    AppendJsonString(out, key);
    out += ':';
    AppendJsonString(out, text);
}

void AppendField(std::string& out, std::string_view key, long number) {
    out += ',';
    AppendJsonString(out, key);
    out += ':';
    out += std::to_string(number);
}

void AppendFlag(std::string& out, std::string_view key, bool value) {
    out += ',';
    AppendJsonString(out, key);
    out += value ? ":true" : ":false";
}

// A list of byte strings, each an object {"KEY": ...} as AppendBytesField writes it.
void AppendBytesList(std::string& out, std::string_view key, const std::vector<std::string>& list,
                     std::string_view itemKey) {
    out += ',';
    AppendJsonString(out, key);
    out += ":[";
    for (size_t i = 0; i < list.size(); ++i) {
        out += i == 0 ? "{" : ",{";
        AppendBytesField(out, itemKey, list[i]);
        out += '}';
    }
    out += ']';
}

// One folder of a run, and the first lines its Root files are compared with.
struct Target {
    Job job;
    std::vector<std::string> oldRoots;  // as given or read, line end included
};

// A distinct root a walk of roots found: how many Root files hold it, and the first of them in
// byte order.
struct RootTally {
    long count = 0;
    std::string example;
};

class CommandRun final : public Observer {
public:
    CommandRun(const Options& options, Disk* disk)
        : m_options(options), m_engine(disk), m_out(STDOUT_FILENO), m_progress(STDERR_FILENO) {
        // The log is written before standard output, so that it holds every line standard
        // output showed, whenever the program ends. Lines for a terminal go out over a blanked
        // progress line, never after it.
        const bool erase = m_progress.enabled() && IsTerminal(STDOUT_FILENO);
        m_out.beforeWrite = [this, erase] {
            if (m_log) m_log->Flush();
            if (erase) m_progress.Erase();
        };
    }

    int Run();

    bool ShouldStop() override {
        if (StopRequested()) m_stopped = true;
        // Asked before every entry of a walk: looking at the clock is all it costs most of the
        // time.
        const auto now = Clock::now();
        if (now >= m_nextTick) {
            m_nextTick = now + kTick;
            if (m_log) m_log->Flush();
            m_out.Flush();
            if (m_showProgress) m_progress.Show(ProgressText(now));
        }
        return m_stopped;
    }

    void OnFolder(std::string_view path) override {
        ++m_folders;
        m_lastFolder.assign(path);
        if (!m_log) return;
        m_line.clear();
        texts::AppendFolderLine(m_line, path);
        Log(m_line);
    }

    void OnVerdict(Verdict verdict, std::string_view path, const std::error_code& error) override;

private:
    // The exit status when the folders, the roots or the log cannot be taken.
    std::optional<int> Validate();
    // Takes typed as the folder of target; the exit status when it is refused.
    std::optional<int> TakeFolder(const std::string& typed, Target& target);
    std::optional<int> OpenLog();
    // Writes the log's text, with the system's line ends.
    void Log(std::string_view text) {
        m_logLine.clear();
        AppendWithSystemLineEnds(m_logLine, text);
        m_log->Append(m_logLine);
    }
    int Refuse(const Refusal& refusal);
    // After DIR of set-root was refused as no folder: where NEWROOT is a folder with a CVS/Root,
    // says that the two were given the wrong way round.
    void TellSwappedArguments();
    // Writes "zendra-cvs: " and text on standard error.
    void Complain(std::string_view text);
    std::string ProgressText(Clock::time_point now) const;

    int PrintRoot();
    // The runs of set-root, clean and roots, one a folder; their exit status.
    int RunAll();
    // What a walk of roots found, once it is over.
    void PrintRoots();
    // A Root found by the walk of roots: its first line, counted.
    void TallyRoot(const std::string& path);

    // The JSON object for a file; the last object of the output.
    void JsonFile(Verdict verdict, std::string_view path, std::string_view reason);
    void JsonSummary(int status, const Counts& counts, bool stopped);
    // The kind of file a verdict is about, for the JSON output.
    const char* KindOf(Verdict verdict, std::string_view path) const;
    // The line for a file that failed, human or JSON.
    void TellError(std::string_view path, std::string_view reason);
    // Ends the program's output with status, in JSON the last object; returns status.
    int End(int status, const Counts& counts = {}, bool stopped = false);

    const Options& m_options;
    Engine m_engine;
    std::vector<Target> m_targets;
    Operation m_operation = Operation::kCleanTemporaries;
    std::string m_newRoot;
    std::string m_shownRoot;  // root: DIR's own root as printed
    Sink m_out;
    ProgressLine m_progress;
    bool m_showProgress = false;
    std::unique_ptr<Sink> m_log;
    std::string m_line, m_logLine;
    std::string m_complaints;  // what was said on standard error, for the JSON output
    std::string m_lastFolder;  // the folder told last
    long m_folders = 0;
    Counts m_before;  // the counts of the folders run before the one running
    std::map<std::string, RootTally> m_roots;
    long m_rootFiles = 0;
    int m_readErrors = 0;    // Roots found by the walk of roots that could not be read again
    bool m_stopped = false;  // the run stopped for a signal
    Clock::time_point m_start, m_nextTick;
};

void CommandRun::OnVerdict(Verdict verdict, std::string_view path, const std::error_code& error) {
    if (m_options.command == Command::kRoots) {
        // Every Root found is told as skipped; it is read here, after the walk read it.
        if (verdict == Verdict::kSkipped) {
            TallyRoot(std::string(path));
        } else if (verdict == Verdict::kError) {
            TellError(path, texts::ErrorText(error));
        }
        return;
    }
    // The log is the wizard's, which tells no file kept.
    const bool kept = verdict == Verdict::kKept;
    if (m_log && !kept) {
        m_line.clear();
        texts::AppendVerdictLine(m_line, verdict, path);
        Log(m_line);
    }
    if (m_options.json) {
        JsonFile(verdict, path, verdict == Verdict::kError || kept ? texts::ErrorText(error) : "");
        return;
    }
    // A link kept is said with -v; a merge backup kept for its conflict, whenever files are.
    if ((verdict == Verdict::kSkipped || verdict == Verdict::kUnchanged ||
         (kept && error == MakeError(DiskError::kIsLink))) &&
        !m_options.verbose)
        return;
    if (verdict != Verdict::kError && m_options.quiet) return;
    m_line.assign(texts::VerdictName(verdict));
    m_line += ": ";
    AppendPath(m_line, path, PathDisplay::kTerminal);
    if (verdict == Verdict::kError || kept) {
        m_line += ": ";
        m_line += texts::ErrorText(error);
    }
    m_line += '\n';
    m_out.Append(m_line);
}

void CommandRun::TellError(std::string_view path, std::string_view reason) {
    if (m_options.json) {
        JsonFile(Verdict::kError, path, reason);
        return;
    }
    m_line = "Error: ";
    AppendPath(m_line, path, PathDisplay::kTerminal);
    m_line += ": ";
    m_line += reason;
    m_line += '\n';
    m_out.Append(m_line);
}

void CommandRun::TallyRoot(const std::string& path) {
    std::unique_ptr<Folder> folder;
    std::error_code error;
    const std::unique_ptr<File> file = OpenByPath(m_engine.disk(), path, folder, error);
    RootLine root;
    if (file) {
        root = ReadRootLine(*file);
    } else if (IsNotFound(error)) {
        return;  // removed since the walk read it
    } else {
        root.error = error;
    }
    if (root.error || root.tooLong) {
        ++m_readErrors;
        TellError(path, root.error ? texts::ErrorText(root.error)
                                   : "Its first line is too long to be a CVSROOT.");
        return;
    }
    ++m_rootFiles;
    RootTally& tally = m_roots[std::string(WithoutLineFeed(root.line))];
    ++tally.count;
    if (tally.example.empty() || path < tally.example) tally.example = path;
}

const char* CommandRun::KindOf(Verdict verdict, std::string_view path) const {
    // A folder that could not be walked is told after the folder itself, or after folders in its
    // tree: it is the folder told last or one of those above it.
    if (verdict == Verdict::kError && IsInTree(m_lastFolder, path)) return "folder";
    const std::string_view name = LastName(path);
    if (EqualNoCase(name, kRootFileName)) return "root";
    if (EqualNoCase(name, kRepositoryFileName)) return "repository";
    if (name.starts_with(kTempPrefix)) return "temporary";
    return m_operation == Operation::kCleanTemporaries ? "merge-backup" : "file";
}

void CommandRun::JsonFile(Verdict verdict, std::string_view path, std::string_view reason) {
    m_line = "{\"type\":\"file\"";
    AppendField(m_line, "kind", KindOf(verdict, path));
    m_line += ',';
    AppendBytesField(m_line, "path", path);
    AppendField(m_line, "verdict", JsonVerdict(verdict));
    AppendFlag(m_line, "changed", verdict == Verdict::kModified || verdict == Verdict::kDeleted);
    if (verdict == Verdict::kError || verdict == Verdict::kKept) {
        AppendField(m_line, "reason", reason);
    } else {
        m_line += ",\"reason\":null";
    }
    m_line += "}\n";
    m_out.Append(m_line);
}

void CommandRun::JsonSummary(int status, const Counts& counts, bool stopped) {
    const Command command = m_options.command;
    m_line = "{\"type\":\"summary\"";
    AppendField(m_line, "version", long{kJsonVersion});
    AppendField(m_line, "command", CommandName(command));
    if (command == Command::kSetRoot || command == Command::kClean)
        AppendFlag(m_line, "dry_run", m_options.dryRun);
    // The folders of the run, as taken, with the roots each was compared with.
    m_line += ",\"folders\":[";
    for (size_t i = 0; i < m_targets.size(); ++i) {
        m_line += i == 0 ? "{" : ",{";
        AppendBytesField(m_line, "path", m_targets[i].job.folder);
        if (command == Command::kSetRoot) {
            std::vector<std::string> roots;
            for (const std::string& root : m_targets[i].oldRoots)
                roots.emplace_back(WithoutLineFeed(root));
            AppendBytesList(m_line, "old_roots", roots, "root");
        }
        m_line += '}';
    }
    m_line += ']';
    if (command == Command::kSetRoot) {
        // Every root replaced, each once, in the order first given or read.
        std::vector<std::string> roots;
        for (const Target& target : m_targets) {
            for (const std::string& root : target.oldRoots) {
                const std::string bare(WithoutLineFeed(root));
                if (std::find(roots.begin(), roots.end(), bare) == roots.end())
                    roots.push_back(bare);
            }
        }
        AppendBytesList(m_line, "old_roots", roots, "root");
        if (m_newRoot.empty()) {
            m_line += ",\"new_root\":null";  // refused before it was taken
        } else {
            m_line += ',';
            AppendBytesField(m_line, "new_root", m_newRoot);
        }
    }
    if (command == Command::kRoot && status == kExitSuccess) {
        m_line += ',';
        AppendBytesField(m_line, "root", m_shownRoot);
    }
    m_line += ",\"counts\":{";
    if (command == Command::kSetRoot) {
        m_line += "\"modified\":" + std::to_string(counts.done);
        m_line += ",\"unchanged\":" + std::to_string(counts.unchanged);
        m_line += ",\"skipped\":" + std::to_string(counts.skipped) + ',';
    } else if (command == Command::kClean) {
        m_line += "\"deleted\":" + std::to_string(counts.done) + ',';
    } else if (command == Command::kRoots) {
        m_line += "\"roots\":" + std::to_string(m_roots.size());
        m_line += ",\"root_files\":" + std::to_string(m_rootFiles) + ',';
    }
    m_line += "\"errors\":" + std::to_string(counts.errors) + '}';
    if (command != Command::kRoot) AppendFlag(m_line, "stopped", stopped);
    // Whether a file was changed; in a dry run, whether one would be.
    AppendFlag(m_line, "changed",
               (command == Command::kSetRoot || command == Command::kClean) && counts.done > 0);
    AppendField(m_line, "exit_status", long{status});
    if (!m_complaints.empty()) {
        AppendField(m_line, "message", m_complaints);
    } else {
        m_line += ",\"message\":null";
    }
    m_line += "}\n";
    m_out.Append(m_line);
}

int CommandRun::End(int status, const Counts& counts, bool stopped) {
    if (m_options.json) {
        JsonSummary(status, counts, stopped);
        m_out.Flush();
        if (m_out.error() && status == kExitSuccess) return kExitFailed;
    }
    return status;
}

std::optional<int> CommandRun::TakeFolder(const std::string& typed, Target& target) {
    const Command command = m_options.command;
    Job& job = target.job;
    // The folder is taken as the wizard takes it: first that it exists; a file in its place is
    // refused as such, whatever the command; then, for a change of root compared with the
    // folder's own root, that it holds a CVS Root file that can be read.
    job.operation = Operation::kCleanTemporaries;
    std::optional<Refusal> refusal = m_engine.TakeFolder(job, typed);
    std::error_code error;
    if (!refusal && !m_engine.disk().OpenFolder(job.folder, error) &&
        error == std::errc::not_a_directory) {
        Complain(Shown(job.folder) + ": " + texts::ErrorText(error));
        TellSwappedArguments();
        return kExitUsage;
    }
    if (refusal) {
        Refuse(*refusal);
        TellSwappedArguments();
        return kExitUsage;
    }
    const bool ownRoot =
        command == Command::kRoot || (command == Command::kSetRoot && m_options.from.empty());
    if (ownRoot) {
        job.operation = Operation::kChangeRoot;
        if ((refusal = m_engine.TakeFolder(job, typed))) return Refuse(*refusal);
    }
    job.operation = m_operation;
    return std::nullopt;
}

std::optional<int> CommandRun::Validate() {
    const Command command = m_options.command;
    m_operation =
        command == Command::kClean ? Operation::kCleanTemporaries : Operation::kChangeRoot;
    m_targets.resize(m_options.folders.size());
    for (size_t i = 0; i < m_targets.size(); ++i) {
        if (std::optional<int> status = TakeFolder(m_options.folders[i], m_targets[i])) {
            m_targets.resize(i);
            return status;
        }
    }
    // Each tree once: a folder in the tree of another would be walked twice.
    for (size_t i = 0; i < m_targets.size(); ++i) {
        for (size_t k = 0; k < m_targets.size(); ++k) {
            const std::string& inner = m_targets[i].job.folder;
            const std::string& outer = m_targets[k].job.folder;
            if (i == k || !IsInTree(inner, outer) || (inner == outer && i < k)) continue;
            Complain(Shown(inner) +
                     (inner == outer ? " is given twice" : " lies in " + Shown(outer)) +
                     ": give each tree once");
            return kExitUsage;
        }
    }
    if (command == Command::kRoot || command == Command::kClean) return std::nullopt;
    if (command == Command::kRoots) {
        for (Target& target : m_targets)
            target.job.currentRoot = kNoRoot;
        return std::nullopt;
    }

    for (const std::string& from : m_options.from) {
        if (IsBlank(from)) {
            Complain("--from needs the CVSROOT to replace");
            return kExitUsage;
        }
    }
    Job probe;
    if (std::optional<Refusal> refusal = m_engine.TakeNewRoot(probe, m_options.newRoot))
        return Refuse(*refusal);
    m_newRoot = probe.newRoot;
    if (HoldsControlCharacter(m_newRoot)) {
        Complain(texts::NewRootRefusalForTerminal(CvsRootProblem::kLineBreak));
        return kExitUsage;
    }
    if (Characters(m_newRoot) > kMaxNewRootChars) {
        Complain("NEWROOT is longer than " + std::to_string(kMaxNewRootChars) + " characters");
        return kExitUsage;
    }
    // A root that the platform's client cannot read is taken, and said so on one line.
    if (const std::string note = texts::CvsRootNoteText(m_newRoot); !note.empty())
        Complain("note: " + note);
    // OLD may be the broken root the run repairs: never refused, only noted.
    for (const std::string& from : m_options.from) {
        CvsRootProblem problem = CvsRootProblem::kNone;
        if (!ParseCvsRoot(WithoutLineEnd(from), &problem)) {
            Complain("note: OLD is no CVSROOT that cvs 1.12 or CVSNT reads (" +
                     std::string(texts::CvsRootProblemText(problem)) +
                     "); the Root files holding it get the new root all the same");
        }
    }
    for (Target& target : m_targets) {
        Job& job = target.job;
        job.newRoot = m_newRoot;
        if (m_options.from.empty()) {
            m_engine.ReadCurrentRoot(job);  // the first line as read, line end included
            target.oldRoots = {job.currentRoot};
        } else {
            target.oldRoots = m_options.from;
            job.currentRoot = m_options.from.front();
            job.moreCurrentRoots.assign(m_options.from.begin() + 1, m_options.from.end());
        }
    }
    return std::nullopt;
}

void CommandRun::TellSwappedArguments() {
    if (m_options.command != Command::kSetRoot) return;
    Job probe;
    probe.operation = Operation::kChangeRoot;
    if (m_engine.TakeFolder(probe, m_options.newRoot)) return;
    Complain(Shown(m_options.newRoot) +
             " is a working copy: the new root comes first, then the folder "
             "(zendra-cvs set-root NEWROOT DIR)");
}

int CommandRun::Refuse(const Refusal& refusal) {
    // A path is shown as every path on a terminal is, so that it stays on its line.
    if (refusal.kind == RefusalKind::kNewRootUnusable) {
        Complain(texts::NewRootRefusalForTerminal(refusal.rootProblem, refusal.rootNote));
    } else {
        Complain(texts::WordRefusal(refusal, AppendTerminalPath).text);
    }
    return kExitUsage;
}

void CommandRun::Complain(std::string_view text) {
    m_progress.Erase();
    m_out.Flush();
    std::string line = "zendra-cvs: ";
    line += text;
    line += '\n';
    (void)WriteOut(STDERR_FILENO, line);
    if (!m_complaints.empty()) m_complaints += '\n';
    m_complaints += text;
}

std::optional<int> CommandRun::OpenLog() {
    if (!m_options.log) return std::nullopt;
    std::error_code error;
    const int fd = CreateLogFile(*m_options.log, error);
    if (fd < 0) {
        Complain("cannot write the log " + Shown(*m_options.log) + ": " + texts::ErrorText(error));
        return kExitUsage;
    }
    m_log = std::make_unique<Sink>(fd);
    return std::nullopt;
}

std::string CommandRun::ProgressText(Clock::time_point now) const {
    const long seconds = std::chrono::duration_cast<std::chrono::seconds>(now - m_start).count();
    const Counts& run = RunCounts();
    std::string text = m_options.dryRun ? "(dry run) " : "";
    text += std::to_string(m_folders) + " folders, ";
    if (m_options.command == Command::kRoots) {
        text += std::to_string(m_rootFiles) + " Root files";
    } else {
        text += std::to_string(m_before.done + run.done);
        text += m_operation == Operation::kChangeRoot
                    ? " modified, " + std::to_string(m_before.skipped + run.skipped) + " skipped"
                    : " deleted";
    }
    text += ", " + std::to_string(m_before.errors + run.errors + m_readErrors) + " errors";
    if (seconds > 0) text += ", " + std::to_string(m_folders / seconds) + " folders/s";
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, ", %ld:%02ld", seconds / 60, seconds % 60);
    return text + elapsed;
}

int CommandRun::PrintRoot() {
    // The root as the wizard offers it, without the white space around it.
    std::string root = m_engine.ReadCurrentRoot(m_targets.front().job);
    root.erase(0, std::min(root.size(), root.find_first_not_of(" \t\n\r\v\f")));
    m_shownRoot = root;
    if (!m_options.json) {
        root = Shown(root) + '\n';
        m_out.Append(root);
    }
    m_out.Flush();
    return End(m_out.error() ? kExitFailed : kExitSuccess);
}

void CommandRun::PrintRoots() {
    std::vector<std::pair<const std::string*, const RootTally*>> sorted;
    for (const auto& [root, tally] : m_roots)
        sorted.emplace_back(&root, &tally);
    // Most held first; the roots in byte order among those held as often.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.second->count > b.second->count;
    });
    for (const auto& [root, tally] : sorted) {
        if (m_options.json) {
            m_line = "{\"type\":\"root\",";
            AppendBytesField(m_line, "root", *root);
            AppendField(m_line, "count", tally->count);
            m_line += ',';
            AppendBytesField(m_line, "example", tally->example);
            m_line += "}\n";
        } else {
            m_line = std::to_string(tally->count) + '\t';
            AppendPath(m_line, *root, PathDisplay::kTerminal);
            m_line += '\t';
            AppendPath(m_line, tally->example, PathDisplay::kTerminal);
            m_line += '\n';
        }
        m_out.Append(m_line);
    }
}

int CommandRun::RunAll() {
    if (std::optional<int> status = OpenLog()) return End(*status);

    CatchStopSignals();
    m_showProgress = m_progress.enabled() && !m_options.quiet;
    m_start = m_nextTick = Clock::now();

    // The log reads as the wizard's, and says, as standard output does, what it was.
    if (m_log) Log(texts::StartLine(m_operation));
    Counts counts;
    bool stopped = false;
    bool ownRootKept = false;  // a DIR's own Root left old for a Root or Repository that failed
    for (Target& target : m_targets) {
        target.job.jobs = m_options.jobs;
        target.job.mergeBackups = m_options.mergeBackups;
        // A Root that holds the new root already is not written: a second identical run changes
        // nothing.
        target.job.keepUnchanged = true;
        const Outcome outcome = m_engine.Run(target.job, *this);
        counts.done += outcome.counts.done;
        counts.skipped += outcome.counts.skipped;
        counts.errors += outcome.counts.errors;
        counts.unchanged += outcome.counts.unchanged;
        m_before = counts;
        ownRootKept = ownRootKept || outcome.ownRootKept;
        if ((stopped = outcome.stopped)) break;
    }
    if (m_options.command == Command::kRoots) {
        counts.errors += m_readErrors;
        m_progress.Erase();
        PrintRoots();
    } else {
        const std::string summary = texts::Summary(m_operation, counts, stopped);
        if (m_log) Log(summary);
        if (m_options.dryRun && m_log) Log("\r\n" + std::string(texts::kDryRunLine));
        m_progress.Erase();
        if (!m_options.quiet && !m_options.json) {
            // The summary in the wizard's words, one count a line.
            for (const std::string& line : texts::SummaryLines(m_operation, counts, stopped))
                m_out.Append(line + '\n');
            if (m_options.dryRun) m_out.Append(std::string(texts::kDryRunLine) + '\n');
        }
    }
    m_out.Flush();

    bool failed = counts.errors > 0 || m_out.error();
    if (m_log) {
        m_log->Flush();
        std::error_code error = m_log->error();
        if (close(m_log->fd()) != 0 && !error) error = {errno, std::generic_category()};
        if (error) {
            Complain("cannot write the log " + Shown(*m_options.log) + ": " +
                     texts::ErrorText(error));
            failed = true;
        }
    }
    if (m_stopped) {
        Complain("stopped before the end; the same command run again finishes the job");
        return End(kExitStopped, counts, stopped);
    }
    if (ownRootKept) {
        Complain(
            "not every Root or Repository file could be rewritten, so the folder's own Root keeps "
            "the old root; the same command run again finishes the job");
    }
    return End(failed ? kExitFailed : kExitSuccess, counts, stopped);
}

int CommandRun::Run() {
    if (std::optional<int> status = Validate()) return End(*status);
    if (m_options.command == Command::kRoot) return PrintRoot();
    return RunAll();
}

}  // namespace

int RunCommand(const Options& options) {
    std::unique_ptr<Disk> system = MakeSystemDisk();
    Disk* disk = system.get();
    std::unique_ptr<Disk> dryRun;
    // The walk of roots reads only; it goes over the layer that changes nothing all the same.
    if (options.dryRun || options.command == Command::kRoots) {
        dryRun = std::make_unique<DryRunDisk>(*disk);
        disk = dryRun.get();
    }
    CommandRun run(options, disk);
    return run.Run();
}

}  // namespace zendra::cli
