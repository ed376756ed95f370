#include "clean.h"

#include <optional>

#include "cvs_entries.h"

namespace zendra {
namespace {

// What the CVS/Entries file of folder says; nothing when it cannot be read whole.
std::optional<EntriesFiles> ReadEntriesOf(Folder& folder) {
    std::error_code error;
    const std::unique_ptr<Folder> cvs = folder.OpenFolder(kCvsAdminFolder, error);
    if (!cvs) return std::nullopt;
    const std::unique_ptr<File> entries = cvs->OpenFile(kEntriesFileName, error);
    if (!entries) return std::nullopt;
    std::string bytes;
    bool cut = false;
    if (entries->ReadAll(kMaxEntriesBytes, bytes, cut) || cut) return std::nullopt;
    return ReadEntries(bytes);
}

// Whether the file name of folder may still hold conflict markers: it does, or it cannot be read
// whole to tell. One that is not there holds none.
bool MayHoldConflictMarkers(Folder& folder, std::string_view name) {
    std::error_code error;
    const std::unique_ptr<File> file = folder.OpenFile(name, error);
    if (!file) return !IsNotFound(error);
    std::string bytes;
    bool cut = false;
    if (file->ReadAll(kMaxEntriesBytes, bytes, cut) || cut) return true;
    return HoldsConflictMarkers(bytes);
}

// Whether the entry name of folder is a symbolic link (on Windows, any reparse point): opening
// it as a file says so before anything is read.
bool IsLink(Folder& folder, std::string_view name) {
    std::error_code error;
    return !folder.OpenFile(name, error) && error == MakeError(DiskError::kIsLink);
}

}  // namespace

void Clean::UseFile(Folder& folder, const std::string& name, const std::string& path,
                    Teller& teller) {
    const bool temporary = name.starts_with(kTempPrefix);
    // Most names are neither: the Entries file is read for a merge backup's form only.
    const bool backupForm = HasMergeBackupForm(name);
    if (!temporary && !(m_run.job.mergeBackups && backupForm)) return;
    std::optional<EntriesFiles> entries;
    if (backupForm) entries = ReadEntriesOf(folder);
    const bool backup = entries && IsMergeBackup(name, entries->names);
    if (!temporary && !backup) return;

    // cvs makes no links: one of such a name is someone else's (an editor's lock on the file
    // it is named after, say).
    if (IsLink(folder, name)) {
        teller.Tell(Verdict::kKept, path, MakeError(DiskError::kIsLink));
        return;
    }
    // The backup of a file whose conflict is open is the user's text from before the merge.
    if (backup && IsMergeBackupOf(name, [&](std::string_view file) {
            return entries->names.contains(file) &&
                   (entries->inConflict.contains(file) || MayHoldConflictMarkers(folder, file));
        })) {
        teller.Tell(Verdict::kKept, path, MakeError(DiskError::kConflictOpen));
        return;
    }
    const std::error_code error = folder.Remove(name);
    // One removed by someone else since it was listed is gone already: nothing to tell.
    if (IsNotFound(error)) return;
    teller.Done(Verdict::kDeleted, path, error);
}

}  // namespace zendra
