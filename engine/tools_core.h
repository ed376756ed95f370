// The working-copy operations of the CVS tools: the folder walk and the Root file rewrite.
//
// This is the part of the wizard object that knows nothing of widgets. A front end derives from
// it and supplies the two hooks: where log text goes, and how pending events are run while a
// walk is under way. Every file-system action goes through a Disk.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cvsroot.h"
#include "disk.h"
#include "no_case.h"
#include "path_display.h"
#include "text_mode.h"
#include "walk.h"

namespace zendra {

// What a run did with one file, or with a folder it could not walk.
enum class Verdict { kModified, kSkipped, kDeleted, kError };

// The file of a CVS folder that names the folder's place in the repository.
inline constexpr std::string_view kRepositoryFileName = "Repository";

// Whether a Root file's first line, as read in text mode (CR LF read as LF), names root: both are
// compared byte for byte without a final line feed, so that a root written with no line end,
// with LF or with CR LF is the same root.
bool SameRoot(std::string_view line, std::string_view root);

// The name of a verdict as the log writes it: "Modified", "Skipped", "Deleted", "Error".
const char* VerdictName(Verdict verdict);

class CToolsCore {
public:
    // The operations, by their index.
    enum Operation { kChangeRoot = 0, kCleanTemporaries = 1 };

    // The longest first line a Root file may have: no CVSROOT comes near it. A longer one equals
    // no root, and reading stops there.
    static constexpr size_t kMaxRootLine = size_t{64} * 1024;

    // The longest folder taken for a run: the longest path the system opens.
    static constexpr size_t kMaxFolderBytes = kMaxPathBytes;

    // Works on disk, or on the system's own file system when disk is null.
    explicit CToolsCore(Disk* disk = nullptr);
    virtual ~CToolsCore();
    CToolsCore(const CToolsCore&) = delete;
    CToolsCore& operator=(const CToolsCore&) = delete;

    // Why a folder or a root cannot be taken, in the words the user is shown.
    struct Refusal {
        std::string text;  // bytes: a path in it stands as it is
        std::string caption;
        // Set when a new root is refused for not being a CVSROOT; the text then says why and
        // gives the forms a CVSROOT takes.
        CvsRootProblem rootProblem = CvsRootProblem::kNone;
    };

    // Takes typed as the folder of a run of m_nOperation: m_strFolder becomes typed without its
    // trailing separators, then it is checked: it must exist and, for a change of root, hold a
    // CVS Root file whose first line can be read. The refusal when it cannot be taken.
    std::optional<Refusal> TakeFolder(std::string typed);

    // m_strFolder's own Root file as a message names it: as it is on the disk as far as it is
    // there, the rest as CVS writes it ("CVS/Root").
    std::string OwnRootFileName();

    // Reads the current root from m_strFolder's own Root file into m_strCurrentRoot, as read;
    // returns it without its trailing white space, as it is shown and offered as the new root.
    std::string ReadCurrentRoot();

    // Takes typed as the new root, without the white space around it; refuses a blank one, and
    // one that cvs cannot read as a CVSROOT (ParseCvsRoot).
    std::optional<Refusal> TakeNewRoot(std::string typed);

    // Walks a folder tree depth first for the operation m_nOperation, writing one log line per
    // folder and per file acted on. For a change of root, the folder's own Root file is
    // rewritten last, once the rest of the tree is done, and not at all when the walk was
    // stopped; then everything written is made durable.
    void ScanFolder(std::string path);

    // Rewrites one Root file when its first line equals m_strCurrentRoot; logs the verdict.
    void RewriteRootFile(std::string path);

    // The first line of a text file, line feed included, CR LF read as a line feed, up to a NUL
    // byte; empty when it cannot be read.
    std::string ReadFirstLine(std::string path);

    // Replaces a file's content with text, a line feed written as CR LF; lifts a read-only
    // protection first. False when the file was left as it was.
    bool WriteText(std::string path, std::string text);

    // The first line of a Root file as ReadFirstLine gives it, and why it could not be had.
    struct RootLine {
        std::string line;
        bool found = false;    // an entry of that path exists
        bool tooLong = false;  // its first line is longer than kMaxRootLine
        std::error_code error;
    };
    RootLine ReadRootLine(const std::string& path);

    // The real path of relative (a path below folder, say "cvs/root") found whatever the letter
    // case of its parts, each looked for inside the one above it, never through a link; where
    // nothing matches, folder + separator + relative as given.
    std::string ResolveNoCase(const std::string& folder, std::string_view relative);

    // The real name of the entry of folder that equals name ignoring case; empty when none does.
    std::string FindNoCase(const std::string& folder, std::string_view name);

    // Sets to zero the counters that the run of m_nOperation reports.
    void ResetCounters();
    // The first line of the log of a run of m_nOperation, with an empty line after it.
    const char* StartLine() const;
    // The end of the log of a run of m_nOperation: "Finished." or, when a stop cut the run
    // short, "Stopped.", then its counters.
    std::string Summary(bool stopped) const;

    // Where log text goes. Every line ends with "\r\n".
    virtual void AppendLog(std::string_view text) = 0;

    // Runs pending events; called before every entry the walk reads, and every 10 ms while what
    // a change of root wrote is being made durable. Whatever runs here may set m_bStop.
    virtual void PumpEvents() = 0;

    // Told of every folder a walk enters and of every verdict, with the real path and, for an
    // error, its cause; for front ends that report more than the log holds.
    virtual void OnFolder(std::string_view path) { (void)path; }
    virtual void OnVerdict(Verdict verdict, std::string_view path, const std::error_code& error) {
        (void)verdict, (void)path, (void)error;
    }

    // Fixed names.
    const std::string m_strRootSubpath;   // "cvs/root"
    const std::string m_strRootFileName;  // "root"
    const std::string m_strTempPrefix;    // ".#."
    const std::string m_strCvsDirName;    // "cvs"

    int m_nOperation = kChangeRoot;
    std::string m_strCurrentRoot;
    std::string m_strNewRoot;
    std::string m_strFolder;
    int m_nDone = 0;
    int m_nSkipped = 0;
    int m_nErrors = 0;
    bool m_bStop = true;

protected:
    std::unique_ptr<Disk> m_ownDisk;
    Disk* m_pDisk;

private:
    // What a CVS folder holds besides its folders: the names of its Root files, and of its
    // Repository file (empty when it has none).
    struct CvsFolderFiles {
        std::vector<std::string> roots;
        std::string repository;
    };

    // Hands every entry of the walk to the operation; returns the name of the top folder's own
    // CVS folder, which a change of root leaves for the end (empty when there is none).
    std::string WalkEntries(Walk& walk);
    // The Root files of the CVS folder name of parent, path being that CVS folder's path.
    void RewriteInCvsFolder(Folder& parent, const std::string& name, const std::string& path);
    // The Root file name of folder, path being its path; files tells what else the folder holds
    // when it was listed (null when it was not).
    void RewriteIn(Folder& folder, const std::string& name, const std::string& path,
                   const CvsFolderFiles* files);
    // Moves the Repository file of folder (a CVS folder whose Root is being rewritten, cvsPath
    // its path with a trailing separator) from the current root's repository path to the new
    // root's, where it names an absolute path below the first.
    void RewriteRepository(Folder& folder, const CvsFolderFiles* files, const std::string& cvsPath);
    // The current and the new root as parsed, for the Repository files of a change.
    struct RepositoryMove {
        std::string current, next;  // the roots they were parsed from
        std::optional<CvsRoot> from, to;
    };
    const RepositoryMove& MoveOfThisChange();

    std::error_code WriteTextTo(File& file, std::string_view text);
    // Replaces a file's content with bytes as they are, lifting a protection as WriteText does.
    std::error_code WriteBytesTo(File& file, std::string_view bytes);
    void DeleteTemporary(Folder& folder, const std::string& name, const std::string& path);
    // The file at path, opened in its folder, which is kept in folder.
    std::unique_ptr<File> OpenByPath(const std::string& path, std::unique_ptr<Folder>& folder,
                                     std::error_code& error);
    std::string FindNoCase(Folder& folder, std::string_view name);
    // ResolveNoCase's path; parent is left holding the folder of its last part, opened from
    // folder by name, and name is that part's real name, when it is found. error tells why a
    // part found could not be opened as a folder (a link among others).
    std::string FindBelow(const std::string& folder, std::string_view relative,
                          std::unique_ptr<Folder>& parent, std::string& name,
                          std::error_code& error);
    // The chosen folder's own Root file, read as ReadRootLine reads one, but opened inside that
    // folder: its CVS folder and the Root in it are found whatever their letter case and opened
    // by name, never through a link. path is set to the Root's path.
    RootLine ReadOwnRootLine(std::string& path);

    // Counts and logs what became of an action on path: done (Modified or Deleted) without
    // error, else the error.
    void TellDone(Verdict done, const std::string& path, const std::error_code& error);
    void LogFolder(std::string_view path);
    void LogVerdict(Verdict verdict, std::string_view path, const std::error_code& error = {});

    std::string m_line;  // the log line being formed
    RepositoryMove m_move;
};

}  // namespace zendra
