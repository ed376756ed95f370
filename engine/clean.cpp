#include "clean.h"

#include "cvs_entries.h"

namespace zendra {
namespace {

// Whether name, in folder, is a merge backup of a file that folder's CVS/Entries lists. An
// Entries file that cannot be read whole lists nothing.
bool IsListedMergeBackup(Folder& folder, std::string_view name) {
    // Most names are not of that form: the Entries file is read for those that are only.
    if (!HasMergeBackupForm(name)) return false;
    std::error_code error;
    const std::unique_ptr<Folder> cvs = folder.OpenFolder(kCvsAdminFolder, error);
    if (!cvs) return false;
    const std::unique_ptr<File> entries = cvs->OpenFile(kEntriesFileName, error);
    if (!entries) return false;
    std::string bytes;
    bool cut = false;
    if (entries->ReadAll(kMaxEntriesBytes, bytes, cut) || cut) return false;
    return IsMergeBackup(name, EntriesFileNames(bytes));
}

}  // namespace

void Clean::UseFile(Folder& folder, const std::string& name, const std::string& path,
                    Teller& teller) {
    if (!name.starts_with(kTempPrefix) &&
        !(m_run.job.mergeBackups && IsListedMergeBackup(folder, name)))
        return;
    const std::error_code error = folder.Remove(name);
    // One removed by someone else since it was listed is gone already: nothing to tell.
    if (IsNotFound(error)) return;
    teller.Done(Verdict::kDeleted, path, error);
}

}  // namespace zendra
