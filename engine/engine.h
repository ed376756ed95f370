// The working-copy engine as the front ends (the wizards and zendra-cvs) see it: the checks that
// make a job from what the user typed, and the run of a job. It knows nothing of widgets or
// terminals; every file-system action goes through a Disk, and every text the user reads is
// worded by the front end from what the engine tells (texts/).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "disk.h"
#include "job.h"

namespace zendra {

struct RootLine;

class Engine {
public:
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

    // Reads the current root from job.folder's own Root file into job.currentRoot, as read;
    // returns it without its trailing white space, as it is shown and offered as the new root.
    std::string ReadCurrentRoot(Job& job);

    // Takes typed as job.newRoot, without the white space around it; refuses a blank one, and
    // one that neither cvs 1.12 nor CVSNT reads as a CVSROOT (ParseCvsRoot). One that only the
    // platform's client cannot read is taken: the front ends note it (CvsRootNoteFor).
    std::optional<Refusal> TakeNewRoot(Job& job, std::string typed);

    // Runs job over its folder's tree, depth first, telling observer of every folder entered and
    // every file acted on. A change of root rewrites the folder's own Root last, once the rest
    // of the tree is done, and not at all when the run was stopped or a Root or Repository file
    // of the run could not be rewritten (Outcome::ownRootKept); then everything it wrote is made
    // durable.
    Outcome Run(const Job& job, Observer& observer);

private:
    // The own Root file of folder as a refusal names it: as it is on the disk as far as it is
    // there, the rest as CVS writes it ("CVS/Root").
    std::string OwnRootFileName(const std::string& folder);
    // The own Root file of folder, opened inside that folder: its CVS folder and the Root in it
    // are found whatever their letter case and opened by name, never through a link. path is
    // set to the Root's path.
    RootLine ReadOwnRootLine(const std::string& folder, std::string& path);
    // The real path of relative (a path below folder, say "cvs/root") found whatever the letter
    // case of its parts, each looked for inside the one above it, never through a link; where
    // nothing matches, folder + separator + relative as given. parent is left holding the folder
    // of its last part, opened from folder by name, and name is that part's real name, when it
    // is found. error tells why a part found could not be opened as a folder (a link among
    // others).
    std::string FindBelow(const std::string& folder, std::string_view relative,
                          std::unique_ptr<Folder>& parent, std::string& name,
                          std::error_code& error);

    std::unique_ptr<Disk> m_ownDisk;
    Disk* m_disk;
};

}  // namespace zendra
