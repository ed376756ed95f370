// The parts of a run inside the engine: the run's state, the walk that hands entries to an
// operation, and the file tools the operations share.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "disk.h"
#include "job.h"
#include "walk.h"

namespace zendra {

// path without its trailing separators: on Windows '/' as well as '\\', as the system takes
// both.
inline void TrimSeparators(std::string& path) {
    while (!path.empty() && (path.back() == kPathSeparator || (kDrivePaths && path.back() == '/')))
        path.pop_back();
}

// Where an operation tells what became of what it acted on.
class Teller {
public:
    virtual ~Teller() = default;
    virtual void Tell(Verdict verdict, std::string_view path, const std::error_code& error) = 0;

    void Error(std::string_view path, const std::error_code& error) {
        Tell(Verdict::kError, path, error);
    }
    void Skipped(std::string_view path) { Tell(Verdict::kSkipped, path, {}); }
    // What became of an action on path: done (Modified or Deleted) without error, else the error.
    void Done(Verdict done, std::string_view path, const std::error_code& error) {
        Tell(error ? Verdict::kError : done, path, error);
    }
};

// One run of a job: its counters, whether it was stopped, and what it tells its observer. Used
// by the thread that runs the job only.
class JobRun final : public Teller {
public:
    JobRun(const Job& job, Disk& disk, Observer& observer)
        : job(job), disk(disk), m_observer(observer) {
        m_observer.m_runCounts = &counts;
    }
    ~JobRun() { m_observer.m_runCounts = nullptr; }
    JobRun(const JobRun&) = delete;
    JobRun& operator=(const JobRun&) = delete;

    // Asks the observer; once it asked for a stop, the run stays stopped.
    bool AskStop() {
        if (m_observer.ShouldStop()) stopped = true;
        return stopped;
    }
    void Idle() { m_observer.Idle(); }
    void Folder(std::string_view path) { m_observer.OnFolder(path); }
    void Tell(Verdict verdict, std::string_view path, const std::error_code& error) override;

    Outcome outcome() const { return {counts, stopped}; }

    const Job& job;
    Disk& disk;
    Counts counts;
    bool stopped = false;
    // The walk ended before the tree was done, for want of memory (told as an error): what waits
    // for the end of a whole walk is not done.
    bool cut = false;

private:
    Observer& m_observer;
};

// What an operation does with the entries of a walk. With more than one request in flight, the
// operation's methods run on several threads at once, each time for another folder; what they
// tell goes to teller. A path handed to them is to be told, and may be looked at for its last
// parts (the folder's own name is always in it); with many in flight it is the entry's path
// from its folder's name on, which the telling completes.
class Consumer {
public:
    virtual ~Consumer() = default;
    // A subfolder of parent: true when the operation took it, and it is not entered.
    virtual bool TakeFolder(Folder& parent, const std::string& name, const std::string& path,
                            size_t depth, Teller& teller) = 0;
    virtual void TakeFile(Folder& parent, const std::string& name, const std::string& path,
                          Teller& teller) = 0;
};

// Tells of the top folder path and walks its tree for consumer: every subfolder the consumer
// does not take is told of and entered, unless the run was stopped. What the walk tells comes
// in the order of a walk that does one thing at a time, whatever job.jobs. Null when the top
// folder cannot be opened (told as an error); else the top folder, still open.
//
// The walk goes one entry at a time while folders are quick to walk; once folder after folder
// takes kSlowFolderSeconds (a disk, a network that keeps every request waiting) and job.jobs
// allows more than one request in flight, it goes on with WalkOnInParallel.
std::shared_ptr<Folder> WalkTree(JobRun& run, std::string path, Consumer& consumer);

// How long a folder takes to walk for more requests in flight to be tried. On a
// file system in memory, where every request is served at once, more would only contend.
inline constexpr double kSlowFolderSeconds = 200e-6;

// Walks on from where walk stands, just after it entered a folder, with up to jobs requests in
// flight, telling what a walk one entry at a time would tell next, in its order. folderSeconds
// is how long a folder took so far. Returns the top folder, still open.
std::shared_ptr<Folder> WalkOnInParallel(JobRun& run, Walk& walk, Consumer& consumer, int jobs,
                                         double folderSeconds);

// The start of a walk: the observer's turn, the top folder told of and opened; path loses its
// trailing separators. Null when the run is stopped already (nothing told), or when the top
// cannot be opened (told as an error).
std::unique_ptr<Folder> OpenTop(JobRun& run, std::string& path);

// The file at path, opened in its folder, which is kept in folder.
std::unique_ptr<File> OpenByPath(Disk& disk, const std::string& path,
                                 std::unique_ptr<Folder>& folder, std::error_code& error);

// Replaces a file's content with bytes as they are; lifts a read-only protection first, and puts
// it back when the file is left as it was.
std::error_code WriteBytesTo(File& file, std::string_view bytes);

}  // namespace zendra
