#include "cli_run.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "cvsroot.h"
#include "dry_run_disk.h"
#include "output.h"
#include "platform.h"
#include "stop_signals.h"
#include "tools_core.h"

namespace zendra::cli {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The progress line is redrawn, and the lines gathered for standard output written, this often.
constexpr auto kTick = 100ms;

// The last line of a dry run, on standard output and in the log.
constexpr char kDryRunLine[] = "Dry run: nothing was changed.";

std::string Shown(std::string_view path) {
    return ShowPath(path, PathDisplay::kTerminal);
}

bool HoldsControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F;
    });
}

bool IsBlank(std::string_view text) {
    return text.find_first_not_of(" \t\n\r\v\f") == std::string_view::npos;
}

class CommandRun final : public CToolsCore {
public:
    CommandRun(const Options& options, Disk* disk)
        : CToolsCore(disk), m_options(options), m_out(STDOUT_FILENO), m_progress(STDERR_FILENO) {
        // Lines for a terminal go out over a blanked progress line, never after it.
        if (m_progress.enabled() && IsTerminal(STDOUT_FILENO))
            m_out.beforeWrite = [this] { m_progress.Erase(); };
    }

    int Run();

    void AppendLog(std::string_view text) override {
        if (m_log) m_log->Append(text);
    }

    void PumpEvents() override {
        if (StopRequested()) m_bStop = m_stopped = true;
        // Called for every entry of a walk: looking at the clock is all it costs most of the time.
        const auto now = Clock::now();
        if (now < m_nextTick) return;
        m_nextTick = now + kTick;
        m_out.Flush();
        if (m_showProgress) m_progress.Show(ProgressText(now));
    }

    void OnFolder(std::string_view) override { ++m_folders; }

    void OnVerdict(Verdict verdict, std::string_view path, const std::error_code& error) override {
        if (verdict == Verdict::kSkipped && !m_options.verbose) return;
        if (verdict != Verdict::kError && m_options.quiet) return;
        m_line.assign(VerdictName(verdict));
        m_line += ": ";
        AppendPath(m_line, path, PathDisplay::kTerminal);
        if (verdict == Verdict::kError) {
            m_line += ": ";
            m_line += error.message();
        }
        m_line += '\n';
        m_out.Append(m_line);
    }

private:
    // The exit status when the folder, the roots or the log cannot be taken.
    std::optional<int> Validate();
    std::optional<int> OpenLog();
    int Refuse(const Refusal& refusal);
    int RefuseNewRoot(CvsRootProblem problem);
    // Writes "zendra-cvs: " and text on standard error.
    void Complain(std::string_view text);
    std::string ProgressText(Clock::time_point now) const;

    const Options& m_options;
    Sink m_out;
    ProgressLine m_progress;
    bool m_showProgress = false;
    std::unique_ptr<Sink> m_log;
    std::string m_line;
    long m_folders = 0;
    bool m_stopped = false;  // the run stopped for a signal
    Clock::time_point m_start, m_nextTick;
};

std::optional<int> CommandRun::Validate() {
    const Command command = m_options.command;
    // The folder is taken as the wizard takes it; for a change of root compared with the
    // folder's own root, it must hold a CVS Root file that can be read.
    const bool ownRoot =
        command == Command::kRoot || (command == Command::kSetRoot && !m_options.from);
    m_nOperation = ownRoot ? kChangeRoot : kCleanTemporaries;
    if (std::optional<Refusal> refusal = TakeFolder(m_options.folder)) return Refuse(*refusal);
    m_nOperation = command == Command::kClean ? kCleanTemporaries : kChangeRoot;
    if (command == Command::kRoot) return std::nullopt;

    // The wizard takes whatever exists; a walk can only start from a folder.
    std::error_code error;
    if (!m_pDisk->OpenFolder(m_strFolder, error) && error == std::errc::not_a_directory) {
        Complain(Shown(m_strFolder) + ": " + error.message());
        return kExitUsage;
    }
    if (command == Command::kClean) return std::nullopt;

    if (m_options.from && IsBlank(*m_options.from)) {
        Complain("--from needs the CVSROOT to replace");
        return kExitUsage;
    }
    if (std::optional<Refusal> refusal = TakeNewRoot(m_options.newRoot)) {
        if (refusal->rootProblem == CvsRootProblem::kNone) return Refuse(*refusal);
        return RefuseNewRoot(refusal->rootProblem);
    }
    if (HoldsControlCharacter(m_strNewRoot)) {
        Complain("a CVSROOT is one line of text: NEWROOT holds a control character");
        return kExitUsage;
    }
    if (m_options.from) {
        m_strCurrentRoot = *m_options.from;
    } else {
        ReadCurrentRoot();  // m_strCurrentRoot: the first line as read, line end included
    }
    return std::nullopt;
}

int CommandRun::Refuse(const Refusal& refusal) {
    // The text is fixed words on a first line, then a path, perhaps followed by a line giving a
    // reason. The path is shown as every path on a terminal is, so that it stays on its line.
    const std::string& text = refusal.text;
    const size_t cut = text.find('\n');
    if (cut == std::string::npos) {
        Complain(text);
        return kExitUsage;
    }
    std::string shown = text.substr(0, cut + 1);
    const std::string_view rest = std::string_view(text).substr(cut + 1);
    std::vector<std::string> paths = {m_strFolder, OwnRootFileName(),
                                      ResolveNoCase(m_strFolder, m_strRootSubpath)};
    std::sort(paths.begin(), paths.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    const auto path = std::find_if(paths.begin(), paths.end(), [&](const std::string& p) {
        return rest.starts_with(p) && (rest.size() == p.size() || rest[p.size()] == '\n');
    });
    if (path != paths.end()) {
        AppendPath(shown, *path, PathDisplay::kTerminal);
        shown += rest.substr(path->size());
    } else {
        AppendPath(shown, rest, PathDisplay::kTerminal);
    }
    Complain(shown);
    return kExitUsage;
}

int CommandRun::RefuseNewRoot(CvsRootProblem problem) {
    if (problem == CvsRootProblem::kLineBreak) {
        Complain("a CVSROOT is one line of text: NEWROOT holds a control character");
        return kExitUsage;
    }
    std::string text = "NEWROOT is no CVSROOT that cvs can use: ";
    text += CvsRootProblemText(problem);
    text += '\n';
    text += CvsRootForms();
    text.pop_back();  // Complain ends the last line
    Complain(text);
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
        Complain("cannot write the log " + Shown(*m_options.log) + ": " + error.message());
        return kExitUsage;
    }
    m_log = std::make_unique<Sink>(fd);
    return std::nullopt;
}

std::string CommandRun::ProgressText(Clock::time_point now) const {
    const long seconds = std::chrono::duration_cast<std::chrono::seconds>(now - m_start).count();
    std::string text = m_options.dryRun ? "(dry run) " : "";
    text += std::to_string(m_folders) + " folders, " + std::to_string(m_nDone);
    text += m_nOperation == kChangeRoot ? " modified, " + std::to_string(m_nSkipped) + " skipped"
                                        : " deleted";
    text += ", " + std::to_string(m_nErrors) + " errors";
    if (seconds > 0) text += ", " + std::to_string(m_folders / seconds) + " folders/s";
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, ", %ld:%02ld", seconds / 60, seconds % 60);
    return text + elapsed;
}

int CommandRun::Run() {
    if (std::optional<int> status = Validate()) return *status;
    if (m_options.command == Command::kRoot) {
        // The root as the wizard offers it, without the white space around it.
        std::string root = ReadCurrentRoot();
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

    // A run as the wizard makes it.
    ResetCounters();
    AppendLog(StartLine());
    m_bStop = false;
    ScanFolder(m_strFolder);
    m_bStop = true;
    // The log reads as the wizard's, and says, as standard output does, what it was.
    const std::string summary = Summary(m_stopped);
    AppendLog(summary);
    if (m_options.dryRun) AppendLog("\r\n" + std::string(kDryRunLine));

    m_progress.Erase();
    if (!m_options.quiet) {
        // The summary in the wizard's words, one count a line.
        for (size_t at = 0; at < summary.size();) {
            size_t end = summary.find("\r\n", at);
            if (end == std::string::npos) end = summary.size();
            std::string_view line = std::string_view(summary).substr(at, end - at);
            line.remove_prefix(std::min(line.find_first_not_of('\t'), line.size()));
            if (!line.empty()) m_out.Append(std::string(line) + '\n');
            at = end + 2;
        }
        if (m_options.dryRun) m_out.Append(std::string(kDryRunLine) + '\n');
    }
    m_out.Flush();

    bool failed = m_nErrors > 0 || m_out.error();
    if (m_log) {
        m_log->Flush();
        std::error_code error = m_log->error();
        if (close(m_log->fd()) != 0 && !error) error = {errno, std::generic_category()};
        if (error) {
            Complain("cannot write the log " + Shown(*m_options.log) + ": " + error.message());
            failed = true;
        }
    }
    if (m_stopped) {
        Complain("stopped before the end; the same command run again finishes the job");
        return kExitStopped;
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
