// The working-copy engine: the checks that make a job, the run of a job, and the few file tools
// the front ends use on their own. It knows nothing of widgets or terminals; every file-system
// action goes through a Disk, and every text the user reads is worded by the front end.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "disk.h"
#include "job.h"

namespace zendra {

class Engine {
public:
    // The longest first line a Root file may have: no CVSROOT comes near it. A longer one equals
    // no root, and reading stops there.
    static constexpr size_t kMaxRootLine = size_t{64} * 1024;

    // The longest folder taken for a run: the longest path the system opens.
    static constexpr size_t kMaxFolderBytes = kMaxPathBytes;

    // Works on disk, or on the system's own file system when disk is null.
    explicit Engine(Disk* disk = nullptr);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Disk& disk() { return *m_disk; }

    // Takes typed as the folder of job: job.folder becomes typed without its trailing
    // separators, then it is checked: it must exist and, for a change of root, hold a CVS Root
    // file whose first line can be read.
    std::optional<Refusal> TakeFolder(Job& job, std::string typed);

    // The own Root file of folder as a message names it: as it is on the disk as far as it is
    // there, the rest as CVS writes it ("CVS/Root").
    std::string OwnRootFileName(const std::string& folder);

    // Reads the current root from job.folder's own Root file into job.currentRoot, as read;
    // returns it without its trailing white space, as it is shown and offered as the new root.
    std::string ReadCurrentRoot(Job& job);

    // Takes typed as job.newRoot, without the white space around it; refuses a blank one, and
    // one that cvs cannot read as a CVSROOT (ParseCvsRoot).
    std::optional<Refusal> TakeNewRoot(Job& job, std::string typed);

    // Runs job over its folder's tree, depth first, telling observer of every folder entered and
    // every file acted on. A change of root rewrites the folder's own Root last, once the rest
    // of the tree is done, and not at all when the run was stopped; then everything it wrote is
    // made durable.
    Outcome Run(const Job& job, Observer& observer);

    // Rewrites one Root file as a change of root does, when its first line names
    // job.currentRoot.
    Outcome RewriteRootFile(const Job& job, const std::string& path, Observer& observer);

    // The first line of a text file, line feed included, CR LF read as a line feed, up to a NUL
    // byte; empty when it cannot be read.
    std::string ReadFirstLine(const std::string& path);

    // Replaces a file's content with text, a line feed written as CR LF; lifts a read-only
    // protection first. False when the file was left as it was.
    bool WriteText(const std::string& path, std::string_view text);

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

private:
    // ResolveNoCase's path; parent is left holding the folder of its last part, opened from
    // folder by name, and name is that part's real name, when it is found. error tells why a
    // part found could not be opened as a folder (a link among others).
    std::string FindBelow(const std::string& folder, std::string_view relative,
                          std::unique_ptr<Folder>& parent, std::string& name,
                          std::error_code& error);
    // The own Root file of folder, read as ReadRootLine reads one, but opened inside that
    // folder: its CVS folder and the Root in it are found whatever their letter case and opened
    // by name, never through a link. path is set to the Root's path.
    RootLine ReadOwnRootLine(const std::string& folder, std::string& path);

    std::unique_ptr<Disk> m_ownDisk;
    Disk* m_disk;
};

}  // namespace zendra
