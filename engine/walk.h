// The walk of a folder tree: Walk, a depth-first walk that hands out entries one at a time, and
// ScanFolder, the walk both operations share, which hands them to an operation (a Consumer) and
// tells the run what became of them, one entry at a time while folders are quick to walk and with
// many requests in flight (parallel_walk.cpp) once they are slow.
//
// Walk holds an explicit stack of the folders it has open, one per level it has entered, so the
// depth of a tree is bounded by memory alone, never by the machine stack. Every folder below the
// top is opened by name inside its open parent, never through a link. What to do with an entry is
// the caller's business: a subfolder is walked into only when the caller asks for it.
//
// The threads' rules
// - The job's own thread tells: it alone calls the Observer (through JobRun), counts, asks for a
//   stop and writes the log's order. Whatever the threads do, it tells in the order of the walk
//   one entry at a time: the records of a folder in its listing's order, a subfolder's in its
//   place among them.
// - The walk with many requests in flight keeps rules of its own (parallel_walk.h): one mutex for
//   what its threads share, and a folder listed by one thread at a time, handed from one to the
//   next under that mutex.
// - A Consumer's methods run on any thread, for several folders at once. They read the job (not
//   changed during a run) and call the Disk; they tell only the Teller they are given, and keep
//   no state of their own: what waits for the end of the walk is set aside by the walk
//   (FolderUse::kTakeAfterWalk).
// - The Disk serves calls from many threads at once, by the rules of disk.h: a folder's listing
//   is its owner's, the thread walking it; what is done by name in a folder (opening a subfolder
//   among it) may be done by any thread meanwhile and never touches the listing. The POSIX disk
//   keeps one lock for its list of open folders and their descriptors; file-system calls are made
//   under it only when the process runs short of descriptors: a folder then reads the rest of its
//   listing and gives its descriptor back (Spill), and one given back is reopened down from the
//   nearest open parent (Handle), each checked to be the same folder. Only a folder no thread is
//   listing is given back (a listing pins its folder). A walk reaches that only in a tree deeper
//   than the process may hold descriptors (bench/depth_bench measures it); closing a folder's
//   descriptor is done after the lock.
// - The temporary files' register (temp_file.cpp) is a fixed table of slots changed by atomic
//   operations only, which a signal handler reads without waiting; the signals that end the
//   program are held back on a thread while it creates a file and registers it.
// - A change of root makes what it wrote durable on a thread of its own (std::async), while the
//   job's thread gives the Observer its turns; the run ends once it is done.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "disk.h"
#include "run.h"

namespace zendra {

class Walk {
public:
    enum class Kind {
        kFolder,     // a subfolder: Enter() walks into it, or it is passed over
        kFile,       // any entry that is not a real folder (a link to one included)
        kListError,  // the listing of the folder at path() stopped with error
    };

    struct Entry {
        Kind kind = Kind::kFile;
        std::string name;          // the entry's name in its folder; empty for kListError
        Folder* folder = nullptr;  // the open folder that holds the entry; null for kListError
        size_t depth = 0;          // 0 for the entries of the top folder
        std::error_code error;     // for kListError
    };

    // Walks the open folder top, whose path is path (without trailing separators).
    Walk(std::unique_ptr<Folder> top, std::string path);

    // Moves to the next entry: the entries of a folder come in its listing's order, and those of
    // a subfolder that was entered come before the rest of its parent's. False at the end.
    bool Next(Entry& entry);

    // The path of the entry Next gave last: its folder's path, a separator and its name; for
    // kListError the folder's own path.
    const std::string& path() const { return m_path; }

    // Walks into the subfolder Next gave last: its entries come next. On failure nothing is
    // entered and the error tells why (IsNotFound when it went away since it was listed).
    std::error_code Enter();

    // The top folder, open for the whole walk.
    Folder& top() { return *m_levels.front().folder; }

    // A folder the walk holds open: the top, and one a level entered below it.
    struct Level {
        std::unique_ptr<Folder> folder;
        size_t pathSize;  // the length of the folder's path, the start of path()
    };

    // Hands over the folders the walk holds open, the top first, each positioned where its
    // listing stands; path() stays as it is. The walk is over after it.
    std::vector<Level> Release();

private:
    std::vector<Level> m_levels;
    std::string m_path;
    std::string m_name;       // the name of the folder Next gave last, for Enter
    bool m_canEnter = false;  // Next gave a folder last
    bool m_ended = false;     // the top's listing is done
};

// What a walk leaves: the top folder, still open, and the names of the top's folders the
// operation set aside for the end (FolderUse::kTakeAfterWalk), in the order they were listed. top
// is null when the top folder could not be opened (told as an error).
struct WalkEnd {
    std::shared_ptr<Folder> top;
    std::vector<std::string> last;
};

// Tells of the top folder path and walks its tree for consumer: every subfolder the consumer
// does not take is told of and entered, unless the run was stopped. What the walk tells comes
// in the order of a walk that does one thing at a time, whatever job.jobs.
//
// The walk goes one entry at a time while folders are quick to walk; once folder after folder
// takes kSlowFolderSeconds (a disk, a network that keeps every request waiting) and job.jobs
// allows more than one request in flight, it goes on with WalkOnInParallel.
WalkEnd ScanFolder(JobRun& run, std::string path, Consumer& consumer);

// How long a folder takes to walk for more requests in flight to be tried. On a
// file system in memory, where every request is served at once, more would only contend.
inline constexpr double kSlowFolderSeconds = 200e-6;

}  // namespace zendra
