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

// path without its trailing separators.
inline void TrimSeparators(std::string& path) {
    while (!path.empty() && path.back() == kPathSeparator)
        path.pop_back();
}

// One run of a job: its counters, whether it was stopped, and what it tells its observer.
class JobRun {
public:
    JobRun(const Job& job, Disk& disk, Observer& observer)
        : job(job), disk(disk), m_observer(observer) {}

    // Asks the observer before an entry; once it asked for a stop, the run stays stopped.
    bool AskStop() {
        if (m_observer.ShouldStop()) stopped = true;
        return stopped;
    }
    void Idle() { m_observer.Idle(); }
    void Folder(std::string_view path) { m_observer.OnFolder(path); }
    void Error(std::string_view path, const std::error_code& error);
    void Skipped(std::string_view path);
    // What became of an action on path: done (Modified or Deleted) without error, else the error.
    void Done(Verdict done, std::string_view path, const std::error_code& error);

    Outcome outcome() const { return {counts, stopped}; }

    const Job& job;
    Disk& disk;
    Counts counts;
    bool stopped = false;

private:
    Observer& m_observer;
};

// What an operation does with the entries of a walk.
class Consumer {
public:
    virtual ~Consumer() = default;
    // A subfolder of parent: true when the operation took it, and it is not entered.
    virtual bool TakeFolder(Folder& parent, const std::string& name, const std::string& path,
                            size_t depth) = 0;
    virtual void TakeFile(Folder& parent, const std::string& name, const std::string& path) = 0;
};

// Tells of the top folder path and walks its tree for consumer: every subfolder the consumer
// does not take is told of and entered, unless the run was stopped. Null when the top folder
// cannot be opened (told as an error); else the walk, at its end, its top folder still open.
std::unique_ptr<Walk> WalkTree(JobRun& run, std::string path, Consumer& consumer);

// The file at path, opened in its folder, which is kept in folder.
std::unique_ptr<File> OpenByPath(Disk& disk, const std::string& path,
                                 std::unique_ptr<Folder>& folder, std::error_code& error);

// Replaces a file's content with bytes as they are; lifts a read-only protection first, and puts
// it back when the file is left as it was.
std::error_code WriteBytesTo(File& file, std::string_view bytes);

}  // namespace zendra
