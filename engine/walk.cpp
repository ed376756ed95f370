#include "walk.h"

#include <chrono>
#include <new>

#include "file_actions.h"
#include "parallel_walk.h"

namespace zendra {

Walk::Walk(std::unique_ptr<Folder> top, std::string path) : m_path(std::move(path)) {
    m_levels.push_back(Level{std::move(top), m_path.size()});
}

bool Walk::Next(Entry& entry) {
    m_canEnter = false;
    DirEntry listed;
    while (!m_ended) {
        Level& level = m_levels.back();
        std::error_code error;
        if (level.folder->Next(listed, error)) {
            m_path.resize(level.pathSize);
            m_path += kPathSeparator;
            m_path += listed.name;
            entry.kind = listed.isFolder ? Kind::kFolder : Kind::kFile;
            entry.folder = level.folder.get();
            entry.depth = m_levels.size() - 1;
            entry.error.clear();
            if (listed.isFolder) {
                m_name = listed.name;
                m_canEnter = true;
            }
            entry.name = std::move(listed.name);
            return true;
        }
        m_path.resize(level.pathSize);
        entry.depth = m_levels.size() - 1;
        // The top stays open for the caller; a subfolder is done with.
        if (m_levels.size() == 1) {
            m_ended = true;
        } else {
            m_levels.pop_back();
        }
        if (error) {
            entry.kind = Kind::kListError;
            entry.name.clear();
            entry.folder = nullptr;
            entry.error = error;
            return true;
        }
    }
    return false;
}

std::error_code Walk::Enter() {
    if (!m_canEnter) return std::make_error_code(std::errc::invalid_argument);
    m_canEnter = false;
    std::error_code error;
    std::unique_ptr<Folder> folder = m_levels.back().folder->OpenFolder(m_name, error);
    if (!folder) return error;
    m_levels.push_back(Level{std::move(folder), m_path.size()});
    return {};
}

std::vector<Walk::Level> Walk::Release() {
    m_ended = true;
    m_canEnter = false;
    return std::move(m_levels);
}

namespace {

// The start of a walk: the observer's turn, the top folder told of and opened; path loses its
// trailing separators. Null when the run is stopped already (nothing told), or when the top
// cannot be opened (told as an error).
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

WalkEnd ScanFolder(JobRun& run, std::string path, Consumer& consumer) {
    std::unique_ptr<Folder> top = OpenTop(run, path);
    if (!top) return {};
    std::vector<std::string> last;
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
                    switch (consumer.UseFolder(*entry.folder, entry.name, at, entry.depth, run)) {
                        case FolderUse::kEnter:
                            break;
                        case FolderUse::kTakeAfterWalk:
                            last.push_back(std::move(entry.name));
                            continue;
                        case FolderUse::kTaken:
                            continue;
                    }
                    if (run.stopped) break;
                    run.Folder(at);
                    if ((error = walk->Enter())) {
                        // One that went away since it was listed has nothing left to walk.
                        if (!IsNotFound(error)) run.Error(at, error);
                        break;
                    }
                    slow = pace.Entered() && run.job.jobs > 1;
                    break;
                case Walk::Kind::kFile:
                    consumer.UseFile(*entry.folder, entry.name, at, run);
                    break;
            }
        }
    } catch (const std::bad_alloc&) {
        // Nothing more is started; what was done is told, and the failure at the end.
        run.cut = true;
        run.Error(path, std::make_error_code(std::errc::not_enough_memory));
    }
    if (slow)
        return WalkOnInParallel(run, *walk, consumer, run.job.jobs, pace.seconds(),
                                std::move(last));
    // The top folder, kept open by the walk that holds it.
    return {std::shared_ptr<Folder>(walk, &walk->top()), std::move(last)};
}

}  // namespace zendra
