// A run of a job inside the engine: the run's state and what it tells its observer (JobRun),
// where an operation tells what became of an entry (Teller), and what an operation does with the
// entries a walk hands it (Consumer).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

#include "disk.h"
#include "job.h"

namespace zendra {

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

// One run of a job: its counters, whether it was stopped, and what it tells its observer. Its
// methods and counters are the job's own thread's (the thread that tells); job and disk may be
// read from any thread.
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

    Outcome outcome() const { return {counts, stopped, ownRootKept}; }

    const Job& job;
    Disk& disk;
    Counts counts;
    bool stopped = false;
    // The walk ended before the tree was done, for want of memory (told as an error): what waits
    // for the end of a whole walk is not done.
    bool cut = false;
    // A change of root told an error of a Root or Repository file (NamesRootOrRepository): the
    // top folder's own Root then keeps the current root.
    bool rootFileFailed = false;
    // The top folder's own Root was left as it was for that reason.
    bool ownRootKept = false;

private:
    Observer& m_observer;
};

// What an operation does with a subfolder a walk found.
enum class FolderUse {
    kEnter,          // the walk tells of it and enters it
    kTaken,          // the operation took it: it is not entered
    kTakeAfterWalk,  // a folder of the top that the operation takes once the rest of the walk is
                     // done: not entered, handed back with the top (WalkEnd::last)
};

// What an operation does with the entries of a walk. With more than one request in flight, the
// operation's methods run on several threads at once, each time for another folder; what they
// tell goes to teller, and they keep no state of their own that the walk's threads write. A path
// handed to them is to be told, and may be looked at for its last parts (the folder's own name
// is always in it); with many in flight it is the entry's path from its folder's name on, which
// the telling completes.
class Consumer {
public:
    virtual ~Consumer() = default;
    // A subfolder of parent, depth being that of parent's entries (0 for the top's).
    virtual FolderUse UseFolder(Folder& parent, const std::string& name, const std::string& path,
                                size_t depth, Teller& teller) = 0;
    // Any other entry of parent.
    virtual void UseFile(Folder& parent, const std::string& name, const std::string& path,
                         Teller& teller) = 0;
};

}  // namespace zendra
