// The files a CVS folder's Entries file lists, and the merge backups of those files.
//
// When `cvs update` merges changes into a modified file, it first copies the file as it was to
// ".#NAME.REV" beside it, NAME being the file's name and REV the revision the file was based on
// (digits and dots, as 1.4 or 1.1.1.1). The cleanup deletes such a backup only on request, and
// only where NAME is a file that CVS/Entries lists. While NAME's conflict is not resolved the
// backup is the user's own text from before the merge, maybe its one copy: it is kept then.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace zendra {

// The folder a working folder's CVS administration lives in, and the file in it that lists the
// files under version control.
inline constexpr std::string_view kCvsAdminFolder = "CVS";
inline constexpr std::string_view kEntriesFileName = "Entries";
// The most of an Entries file that is read; a longer one names no backup.
inline constexpr size_t kMaxEntriesBytes = size_t(64) << 20;

using NameSet = std::set<std::string, std::less<>>;

// The names of the files an Entries file lists: each line "/NAME/REV/TIME/OPTIONS/TAG" gives
// NAME; lines of folders ("D/NAME////"), empty names, and names holding a NUL byte give none.
// Lines may end with LF or CR LF.
NameSet EntriesFileNames(std::string_view entries);

// What an Entries file says of its files: their names (as EntriesFileNames), and those whose
// merge left a conflict that is not resolved yet. cvs marks such a file by a '+' in its TIME
// field ("Result of merge+Sun Dec 13 07:12:11 2026") until the file is committed or updated.
struct EntriesFiles {
    NameSet names;
    NameSet inConflict;
};
EntriesFiles ReadEntries(std::string_view entries);

// Whether text holds a conflict that cvs marked in a file it merged: a line beginning with
// "<<<<<<< " or with ">>>>>>> ". Lines may end with LF or CR LF.
bool HoldsConflictMarkers(std::string_view text);

// Whether text is a revision number: at least two numbers, each of one or more digits,
// separated by single dots.
bool IsRevision(std::string_view text);

// Whether name is ".#NAME.REV" for a NAME in files and a revision REV.
bool IsMergeBackup(std::string_view name, const NameSet& files);
// Whether name is ".#NAME.REV" for a revision REV and a non-empty NAME for which test holds
// (NAME may hold dots: each NAME the name can be read with is tried, until one passes).
bool IsMergeBackupOf(std::string_view name, const std::function<bool(std::string_view)>& test);
// Whether name is ".#NAME.REV" for some non-empty NAME and a revision REV.
bool HasMergeBackupForm(std::string_view name);

}  // namespace zendra
