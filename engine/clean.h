// The cleanup: every file whose name begins with ".#." is deleted, and where the job asks for it,
// every merge backup of a file its folder's CVS/Entries lists. Two kinds are kept, told as
// Verdict::kKept with the reason: a symbolic link (cvs makes none: it is another program's, an
// editor's lock say), and a merge backup (whatever its name) of a listed file whose conflict is
// open, that is marked in CVS/Entries or still holding conflict markers.
#pragma once

#include "run.h"
#include "walk.h"

namespace zendra {

class Clean final : public Consumer {
public:
    explicit Clean(JobRun& run) : m_run(run) {}

    // Walks the tree of path, deleting every temporary file in it.
    void Tree(const std::string& path) { ScanFolder(m_run, path, *this); }

    FolderUse UseFolder(Folder&, const std::string&, const std::string&, size_t, Teller&) override {
        return FolderUse::kEnter;
    }
    void UseFile(Folder& folder, const std::string& name, const std::string& path,
                 Teller& teller) override;

private:
    JobRun& m_run;
};

}  // namespace zendra
