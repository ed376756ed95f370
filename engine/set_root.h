// The change of root: every Root file whose first line names the current root gets the new one,
// and the Repository file beside it follows a move of the repository's path.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cvsroot.h"
#include "run.h"

namespace zendra {

class SetRoot final : public Consumer {
public:
    explicit SetRoot(JobRun& run);

    // Walks the tree of path, rewriting its Root files; the top folder's own Root goes last,
    // once the rest of the tree is done, and not at all when the run was stopped: after a stop
    // it still holds the root the rest of the tree is compared with, so that running the same
    // change again finishes the job. Then everything written is made durable.
    void Tree(std::string path);

    FolderUse UseFolder(Folder& parent, const std::string& name, const std::string& path,
                        size_t depth, Teller& teller) override;
    void UseFile(Folder& folder, const std::string& name, const std::string& path,
                 Teller& teller) override;

private:
    // What a CVS folder holds besides its folders: the names of its Root files, and of its
    // Repository file (empty when it has none).
    struct CvsFolderFiles {
        std::vector<std::string> roots;
        std::string repository;
    };

    // The Root files of the CVS folder name of parent, path being that CVS folder's path.
    void RewriteInCvsFolder(Folder& parent, const std::string& name, const std::string& path,
                            Teller& teller);
    // The Root file name of folder, path being its path; files tells what else the folder holds
    // when it was listed (null when it was not).
    void RewriteIn(Folder& folder, const std::string& name, const std::string& path,
                   const CvsFolderFiles* files, Teller& teller);
    // Moves the Repository file of folder (a CVS folder whose Root is being rewritten, cvsPath
    // its path with a trailing separator) from the repository path of from (the current root
    // its Root held) to the new root's, where it names an absolute path below the first.
    void RewriteRepository(Folder& folder, const CvsFolderFiles* files, const std::string& cvsPath,
                           const CvsRoot& from, Teller& teller);

    JobRun& m_run;
    // The current roots: the job's currentRoot, then its moreCurrentRoots.
    std::vector<std::string_view> m_currentRoots;
    // Each current root as parsed, for the Repository files: set only where it and the new root
    // parse and their paths differ, which is when the Repository files move.
    std::vector<std::optional<CvsRoot>> m_from;
    std::optional<CvsRoot> m_to;
};

}  // namespace zendra
