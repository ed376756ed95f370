// A run of the engine as a value and a call: the job to do, what the run tells as it goes, and
// why a job cannot be made from what the user gave.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "cvsroot.h"
#include "disk.h"

namespace zendra {

// The two operations on a working copy.
enum class Operation {
    kChangeRoot,        // every Root file naming the current root gets the new one
    kCleanTemporaries,  // every file whose name begins with ".#." is deleted, and on request
                        // the merge backups of the files under version control
};

// The names a run looks for, whatever their letter case.
inline constexpr std::string_view kCvsDirName = "cvs";
inline constexpr std::string_view kRootFileName = "root";
inline constexpr char kRootSubpath[] = {'c', 'v', 's', kPathSeparator, 'r', 'o', 'o', 't', '\0'};
// The file of a CVS folder that names the folder's place in the repository.
inline constexpr std::string_view kRepositoryFileName = "Repository";

// What a run does: made by Engine::TakeFolder and, for a change of root, Engine::ReadCurrentRoot
// and Engine::TakeNewRoot, which check what they take.
struct Job {
    Operation operation = Operation::kChangeRoot;
    std::string folder;       // the top of the tree, without trailing separators
    std::string currentRoot;  // a change of root: the first line a Root must hold, as read
    std::string newRoot;      // a change of root: what such a Root gets, without a line end
    // How many requests to the file system may be in flight at once: 1 walks one entry at a
    // time; more list folders, read Roots and make changes ahead, on that many threads, for a
    // file system where every request waits for a network. What the run tells is the same.
    int jobs = 1;
    // The cleanup: also delete the merge backups ".#NAME.REV" of the files each folder's
    // CVS/Entries lists (cvs_entries.h).
    bool mergeBackups = false;
    // A change of root: further first lines that are replaced as currentRoot is (zendra-cvs
    // --from given more than once).
    std::vector<std::string> moreCurrentRoots = {};
    // A change of root: a Root whose bytes are the new root already is left as it is (not
    // written, its time stamps kept) and told as kUnchanged, whether or not its first line is a
    // current root. Without it, such a Root is rewritten and told as kModified when its first
    // line is a current root, as the wizard has always done, and skipped otherwise.
    bool keepUnchanged = false;
};

// The requests in flight that the programs ask for unless told otherwise.
inline constexpr int kDefaultJobs = 16;
// The most a run takes.
inline constexpr int kMaxJobs = 256;

// What a run did with one file, or with a folder it could not walk. kUnchanged: a Root that
// held the new root already, left as it is (Job::keepUnchanged). kKept is a file that looks
// like one the operation acts on, left as it is for the reason its error tells (DiskError: a
// link, a merge backup whose file is still in conflict); it counts nowhere and is no line of the
// wizard's log.
enum class Verdict { kModified, kSkipped, kDeleted, kError, kUnchanged, kKept };

// The counters of a run: files modified or deleted, Root files skipped, errors, and Root files
// that held the new root already (Job::keepUnchanged).
struct Counts {
    int done = 0;
    int skipped = 0;
    int errors = 0;
    int unchanged = 0;
};

struct Outcome {
    Counts counts;
    bool stopped = false;  // a stop cut the run short
    // A change of root left the top folder's own Root as it was, because a Root or Repository
    // file of the run could not be rewritten: it still holds the root the rest of the tree is
    // compared with, so that running the same change again finishes the job.
    bool ownRootKept = false;
};

// What a run tells as it goes, in the order of the walk.
class Observer {
public:
    virtual ~Observer() = default;
    // A folder the walk enters, or the top folder of the run.
    virtual void OnFolder(std::string_view path) = 0;
    // What became of a file acted on, or of a folder that could not be walked (with its cause).
    virtual void OnVerdict(Verdict verdict, std::string_view path,
                           const std::error_code& error) = 0;
    // Asked before every entry the walk reads: true stops the run. No folder is entered after
    // a stop; what was started is finished and told; a change of root leaves the top folder's
    // own Root as it is (as it does when a Root or Repository file of the run failed).
    virtual bool ShouldStop() = 0;
    // Called every 10 ms while the run waits for what it wrote to be made durable.
    virtual void Idle() {}

protected:
    // The counters of the run that tells this observer, as far as it has told: the one count of
    // a run's verdicts. Read on the thread the observer is told on; all zero outside a run.
    const Counts& RunCounts() const { return m_runCounts ? *m_runCounts : kNoCounts; }

private:
    friend class JobRun;
    static constexpr Counts kNoCounts{};
    const Counts* m_runCounts = nullptr;
};

// Why a job cannot be made from what the user gave.
enum class RefusalKind {
    kNoFolder,         // no folder was given
    kFolderNotFound,   // path: the folder given, which does not exist
    kNotManagedByCvs,  // path: the folder's own Root file, which is not there
    kRootLineTooLong,  // path: that Root file, whose first line is too long to be a CVSROOT
    kRootUnreadable,   // path: that Root file, which cannot be read; error: why
    kNoNewRoot,        // no new root was given
    kNewRootUnusable,  // the new root is no CVSROOT cvs can use; rootProblem: why
};

struct Refusal {
    explicit Refusal(RefusalKind kind, std::string path = {}, std::error_code error = {},
                     CvsRootProblem rootProblem = CvsRootProblem::kNone)
        : kind(kind), path(std::move(path)), error(error), rootProblem(rootProblem) {}

    RefusalKind kind;
    std::string path;  // bytes as they are
    std::error_code error;
    CvsRootProblem rootProblem = CvsRootProblem::kNone;
    // kNewRootUnusable: that the platform's client does not know the method, which the other
    // client knows (UnknownMethodNoteFor).
    std::optional<CvsRootNote> rootNote;
};

}  // namespace zendra
