#include "cli_run.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "cvsroot.h"
#include "cvsroot_texts.h"
#include "dry_run_disk.h"
#include "engine.h"
#include "output.h"
#include "path_display.h"
#include "platform.h"
#include "stop_signals.h"
#include "system_texts.h"

namespace zendra::cli {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The progress line is redrawn, and the lines gathered for standard output written, this often.
constexpr auto kTick = 100ms;

std::string Shown(std::string_view path) {
    return ShowPath(path, PathDisplay::kTerminal);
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

class CommandRun final : public Observer {
public:
    CommandRun(const Options& options, Disk* disk)
        : m_options(options), m_engine(disk), m_out(STDOUT_FILENO), m_progress(STDERR_FILENO) {
        // Lines for a terminal go out over a blanked progress line, never after it.
        if (m_progress.enabled() && IsTerminal(STDOUT_FILENO))
            m_out.beforeWrite = [this] { m_progress.Erase(); };
    }

    int Run();

    bool ShouldStop() override {
        if (StopRequested()) m_stopped = true;
        // Asked before every entry of a walk: looking at the clock is all it costs most of the
        // time.
        const auto now = Clock::now();
        if (now >= m_nextTick) {
            m_nextTick = now + kTick;
            m_out.Flush();
            if (m_showProgress) m_progress.Show(ProgressText(now));
        }
        return m_stopped;
    }

    void OnFolder(std::string_view path) override {
        ++m_folders;
        if (!m_log) return;
        m_line.clear();
        texts::AppendFolderLine(m_line, path);
        Log(m_line);
    }

    void OnVerdict(Verdict verdict, std::string_view path, const std::error_code& error) override {
        // The log is the wizard's, which tells no file kept.
        if (m_log && verdict != Verdict::kKept) {
            m_line.clear();
            texts::AppendVerdictLine(m_line, verdict, path);
            Log(m_line);
        }
        // A link kept is said with -v; a merge backup kept for its conflict, whenever files are.
        const bool kept = verdict == Verdict::kKept;
        if ((verdict == Verdict::kSkipped || (kept && error == MakeError(DiskError::kIsLink))) &&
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

private:
    // The exit status when the folder, the roots or the log cannot be taken.
    std::optional<int> Validate();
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

    const Options& m_options;
    Engine m_engine;
    Job m_job;
    Sink m_out;
    ProgressLine m_progress;
    bool m_showProgress = false;
    std::unique_ptr<Sink> m_log;
    std::string m_line, m_logLine;
    long m_folders = 0;
    bool m_stopped = false;  // the run stopped for a signal
    Clock::time_point m_start, m_nextTick;
};

std::optional<int> CommandRun::Validate() {
    const Command command = m_options.command;
    // The folder is taken as the wizard takes it: first that it exists; a file in its place is
    // refused as such, whatever the command; then, for a change of root compared with the
    // folder's own root, that it holds a CVS Root file that can be read.
    m_job.operation = Operation::kCleanTemporaries;
    std::optional<Refusal> refusal = m_engine.TakeFolder(m_job, m_options.folder);
    std::error_code error;
    if (!refusal && !m_engine.disk().OpenFolder(m_job.folder, error) &&
        error == std::errc::not_a_directory) {
        Complain(Shown(m_job.folder) + ": " + texts::ErrorText(error));
        TellSwappedArguments();
        return kExitUsage;
    }
    if (refusal) {
        Refuse(*refusal);
        TellSwappedArguments();
        return kExitUsage;
    }
    const bool ownRoot =
        command == Command::kRoot || (command == Command::kSetRoot && !m_options.from);
    if (ownRoot) {
        m_job.operation = Operation::kChangeRoot;
        if ((refusal = m_engine.TakeFolder(m_job, m_options.folder))) return Refuse(*refusal);
    }
    m_job.operation =
        command == Command::kClean ? Operation::kCleanTemporaries : Operation::kChangeRoot;
    if (command == Command::kRoot) return std::nullopt;
    if (command == Command::kClean) return std::nullopt;

    if (m_options.from && IsBlank(*m_options.from)) {
        Complain("--from needs the CVSROOT to replace");
        return kExitUsage;
    }
    if (std::optional<Refusal> refusal = m_engine.TakeNewRoot(m_job, m_options.newRoot))
        return Refuse(*refusal);
    if (HoldsControlCharacter(m_job.newRoot)) {
        Complain(texts::NewRootRefusalForTerminal(CvsRootProblem::kLineBreak));
        return kExitUsage;
    }
    // A root that the platform's client cannot read is taken, and said so on one line.
    if (const std::string note = texts::CvsRootNoteText(m_job.newRoot); !note.empty())
        Complain("note: " + note);
    if (m_options.from) {
        // OLD may be the broken root the run repairs: never refused, only noted.
        CvsRootProblem problem = CvsRootProblem::kNone;
        if (!ParseCvsRoot(WithoutLineEnd(*m_options.from), &problem)) {
            Complain("note: OLD is no CVSROOT that cvs 1.12 or CVSNT reads (" +
                     std::string(texts::CvsRootProblemText(problem)) +
                     "); the Root files holding it get the new root all the same");
        }
        m_job.currentRoot = *m_options.from;
    } else {
        m_engine.ReadCurrentRoot(m_job);  // the first line as read, line end included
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
    (void)WriteAll(STDERR_FILENO, line);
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
    const Counts& counts = RunCounts();
    std::string text = m_options.dryRun ? "(dry run) " : "";
    text += std::to_string(m_folders) + " folders, " + std::to_string(counts.done);
    text += m_job.operation == Operation::kChangeRoot
                ? " modified, " + std::to_string(counts.skipped) + " skipped"
                : " deleted";
    text += ", " + std::to_string(counts.errors) + " errors";
    if (seconds > 0) text += ", " + std::to_string(m_folders / seconds) + " folders/s";
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, ", %ld:%02ld", seconds / 60, seconds % 60);
    return text + elapsed;
}

int CommandRun::Run() {
    if (std::optional<int> status = Validate()) return *status;
    if (m_options.command == Command::kRoot) {
        // The root as the wizard offers it, without the white space around it.
        std::string root = m_engine.ReadCurrentRoot(m_job);
        root.erase(0, std::min(root.size(), root.find_first_not_of(" \t\n\r\v\f")));
        root = Shown(root) + '\n';
        m_out.Append(root);
        m_out.Flush();
        return m_out.error() ? kExitFailed : kExitSuccess;
    }
    if (std::optional<int> status = OpenLog()) return *status;

    CatchStopSignals();
    m_showProgress = m_progress.enabled() && !m_options.quiet;
    m_start = m_nextTick = Clock::now();

    // The log reads as the wizard's, and says, as standard output does, what it was.
    if (m_log) Log(texts::StartLine(m_job.operation));
    m_job.jobs = m_options.jobs;
    m_job.mergeBackups = m_options.mergeBackups;
    const Outcome outcome = m_engine.Run(m_job, *this);
    const std::string summary = texts::Summary(m_job.operation, outcome.counts, outcome.stopped);
    if (m_log) Log(summary);
    if (m_options.dryRun && m_log) Log("\r\n" + std::string(texts::kDryRunLine));

    m_progress.Erase();
    if (!m_options.quiet) {
        // The summary in the wizard's words, one count a line.
        for (const std::string& line :
             texts::SummaryLines(m_job.operation, outcome.counts, outcome.stopped))
            m_out.Append(line + '\n');
        if (m_options.dryRun) m_out.Append(std::string(texts::kDryRunLine) + '\n');
    }
    m_out.Flush();

    bool failed = outcome.counts.errors > 0 || m_out.error();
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
        return kExitStopped;
    }
    if (outcome.ownRootKept) {
        Complain(
            "not every Root or Repository file could be rewritten, so the folder's own Root keeps "
            "the old root; the same command run again finishes the job");
    }
    return failed ? kExitFailed : kExitSuccess;
}

}  // namespace

int RunCommand(const Options& options) {
    std::unique_ptr<Disk> system = MakeSystemDisk();
    Disk* disk = system.get();
    std::unique_ptr<Disk> dryRun;
    if (options.dryRun) {
        dryRun = std::make_unique<DryRunDisk>(*disk);
        disk = dryRun.get();
    }
    CommandRun run(options, disk);
    return run.Run();
}

}  // namespace zendra::cli
