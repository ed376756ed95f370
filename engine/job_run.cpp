#include "job_run.h"

#include <chrono>
#include <new>

namespace zendra {

void JobRun::Tell(Verdict verdict, std::string_view path, const std::error_code& error) {
    ++(verdict == Verdict::kError     ? counts.errors
       : verdict == Verdict::kSkipped ? counts.skipped
                                      : counts.done);
    m_observer.OnVerdict(verdict, path, error);
}

std::unique_ptr<Folder> OpenTop(JobRun& run, std::string& path) {
    // The observer's turn before the first entry; a stop asked for then leaves everything as it
    // is, the log included.
    if (run.AskStop()) return nullptr;
    TrimSeparators(path);
    run.Folder(path);
    std::error_code error;
    std::unique_ptr<Folder> top = run.disk.OpenFolder(path, error);
    if (!top) run.Error(path, error);
    return top;
}

namespace {

using Clock = std::chrono::steady_clock;

// Folders in a row that must each take kSlowFolderSeconds or longer for the walk to go on with
// many requests in flight: one slow folder is the machine busy elsewhere for a moment, a row of
// them a disk or a network that keeps every request waiting.
constexpr int kSlowInRow = 4;

// How long folders take to walk: the time between two folders entered.
class FolderPace {
public:
    // A folder was entered: the one before it took until now. True once kSlowInRow folders in a
    // row were slow.
    bool Entered() {
        const auto now = Clock::now();
        const double seconds = std::chrono::duration<double>(now - m_last).count();
        m_last = now;
        if (seconds < kSlowFolderSeconds) {
            m_inRow = 0;
            m_seconds = 0;
            return false;
        }
        m_seconds += seconds;
        return ++m_inRow >= kSlowInRow;
    }
    // How long the slow ones in a row took, on average.
    double seconds() const { return m_inRow > 0 ? m_seconds / m_inRow : 0; }

private:
    Clock::time_point m_last = Clock::now();
    int m_inRow = 0;
    double m_seconds = 0;
};

}  // namespace

std::shared_ptr<Folder> WalkTree(JobRun& run, std::string path, Consumer& consumer) {
    std::unique_ptr<Folder> top = OpenTop(run, path);
    if (!top) return nullptr;
    std::error_code error;
    auto walk = std::make_shared<Walk>(std::move(top), path);
    Walk::Entry entry;
    // The walk goes one entry at a time for as long as folders are quick to walk: many requests
    // in flight pay only where each keeps a thread waiting.
    FolderPace pace;
    bool slow = false;
    try {
        for (; !slow; run.AskStop()) {  // the observer's turn before every further entry
            if (!walk->Next(entry)) break;
            const std::string& at = walk->path();
            switch (entry.kind) {
                case Walk::Kind::kListError:
                    // One removed while it was listed has nothing left to walk.
                    if (!IsNotFound(entry.error)) run.Error(at, entry.error);
                    break;
                case Walk::Kind::kFolder:
                    if (consumer.TakeFolder(*entry.folder, entry.name, at, entry.depth, run) ||
                        run.stopped)
                        break;
                    run.Folder(at);
                    if ((error = walk->Enter())) {
                        // One that went away since it was listed has nothing left to walk.
                        if (!IsNotFound(error)) run.Error(at, error);
                        break;
                    }
                    slow = pace.Entered() && run.job.jobs > 1;
                    break;
                case Walk::Kind::kFile:
                    consumer.TakeFile(*entry.folder, entry.name, at, run);
                    break;
            }
        }
    } catch (const std::bad_alloc&) {
        // Nothing more is started; what was done is told, and the failure at the end.
        run.cut = true;
        run.Error(path, std::make_error_code(std::errc::not_enough_memory));
    }
    if (slow) return WalkOnInParallel(run, *walk, consumer, run.job.jobs, pace.seconds());
    // The top folder, kept open by the walk that holds it.
    return std::shared_ptr<Folder>(walk, &walk->top());
}

std::unique_ptr<File> OpenByPath(Disk& disk, const std::string& path,
                                 std::unique_ptr<Folder>& folder, std::error_code& error) {
    const size_t cut = path.rfind(kPathSeparator);
    const std::string dir = cut == std::string::npos ? std::string(".")
                            : cut == 0               ? std::string(1, kPathSeparator)
                                                     : path.substr(0, cut);
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    folder = disk.OpenFolder(dir, error);
    if (!folder) return nullptr;
    return folder->OpenFile(name, error);
}

std::error_code WriteBytesTo(File& file, std::string_view bytes) {
    bool lifted = false;
    if (file.IsReadOnly()) {
        if (std::error_code error = file.MakeWritable()) {
            file.RestoreProtection();
            return error;
        }
        lifted = true;
    }
    const std::error_code error = file.Replace(bytes);
    if (error && lifted) file.RestoreProtection();
    return error;
}

}  // namespace zendra
