/*
 * Runs the two working-copy operations over a folder tree: rewriting the root held in CVS Root
 * files, and deleting files whose names start with the temporary prefix. ScanFolder opens the top
 * folder through the disk layer. ScanEntries lists each folder and descends through ScanSubfolder,
 * sending each entry to the step its operation needs. A Root file ends in RewriteOpen, which
 * compares its first line with m_strCurrentRoot and writes m_strNewRoot. The counters m_nDone,
 * m_nSkipped and m_nErrors and the reused m_line are shared by every step and feed Summary;
 * ResetCounters clears them between runs.
 */
#include "tools_core.h"

#include <chrono>
#include <future>

namespace zendra {
namespace {

constexpr char kSep = kPathSeparator;

// ASCII-only upper-casing that does not depend on the locale.
char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The spellings CVS itself uses ("CVS", "Root"), then the name as given.
void CandidateSpellings(std::string_view name, std::string (&out)[3]) {
    out[0] = out[1] = out[2] = std::string(name);
    if (!out[0].empty()) out[0][0] = Upper(out[0][0]);
    for (char& c : out[1])
        c = Upper(c);
}

}  // namespace

const char* VerdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::kModified:
            return "Modified";
        case Verdict::kSkipped:
            return "Skipped";
        case Verdict::kDeleted:
            return "Deleted";
        case Verdict::kError:
            return "Error";
    }
    // A value outside the enumerators logs as Error.
    return "Error";
}

// Names are kept lower-case and matched with the NoCase helpers; m_strRootSubpath is cvs,
// separator, root, the tail EndsWithNoCase looks for. With a null disk the core makes and owns the
// platform's disk; otherwise it uses the given one without owning it.
CToolsCore::CToolsCore(Disk* disk)
    : m_strRootSubpath(std::string("cvs") + kSep + "root"),
      m_strRootFileName("root"),
      m_strTempPrefix(kTempPrefix),
      m_strCvsDirName("cvs"),
      m_ownDisk(disk ? nullptr : MakeSystemDisk()),
      m_pDisk(disk ? disk : m_ownDisk.get()) {}

CToolsCore::~CToolsCore() = default;

// ---------------------------------------------------------------------------------------------
// The walk

void CToolsCore::ScanFolder(std::string path) {
    // After a stop, no further folder is opened.
    if (m_bStop) return;
    // Trailing separators go, so that each path + kSep join gives one separator; e.g. "/w/"
    // becomes "/w", and "/" becomes empty.
    while (!path.empty() && path.back() == kSep)
        path.pop_back();
    LogFolder(path);

    std::error_code error;
    std::unique_ptr<Folder> folder = m_pDisk->OpenFolder(path, error);
    if (!folder) {
        ++m_nErrors;
        LogVerdict(Verdict::kError, path, error);
        return;
    }
    // m_nDone counts changes in the whole subtree, so the Sync below runs whenever anything under
    // path was changed.
    const int doneBefore = m_nDone;
    std::string ownCvs;
    // Only a change of root collects the folder's own CVS folder in ownCvs; deleting temporaries
    // ends after the listing, with no Sync.
    ScanEntries(*folder, path, m_nOperation == kChangeRoot ? &ownCvs : nullptr);
    if (m_nOperation != kChangeRoot) return;

    // The folder's own Root last: after a stop it still holds the root the rest of the tree is
    // compared with, so running the same change again finishes the job.
    if (!ownCvs.empty() && !m_bStop) RewriteInCvsFolder(*folder, ownCvs, path + kSep + ownCvs);
    if (m_nDone > doneBefore) {
        // Making it durable can take a while on a busy disk: events go on meanwhile.
        std::future<std::error_code> synced =
            std::async(std::launch::async, [&folder] { return folder->Sync(); });
        while (synced.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            PumpEvents();
        if ((error = synced.get())) {
            ++m_nErrors;
            LogVerdict(Verdict::kError, path, error);
        }
    }
}

void CToolsCore::ScanEntries(Folder& folder, std::string& path, std::string* ownCvs) {
    // path is grown in place for each entry and cut back to base at the end, so the caller gets it
    // back unchanged; e.g. for "/w", base is 2 and each entry becomes "/w/" plus its name.
    const size_t base = path.size();
    path += kSep;
    DirEntry entry;
    for (;;) {
        PumpEvents();
        std::error_code error;
        // A listing error is logged against the folder itself and ends the loop; entries already
        // handled stay handled.
        if (!folder.Next(entry, error)) {
            if (error) {
                path.resize(base);
                ++m_nErrors;
                LogVerdict(Verdict::kError, path, error);
            }
            break;
        }
        path.resize(base + 1);
        path += entry.name;

        if (entry.isFolder) {
            // In a change of root, a folder named cvs in any letter case is never walked: only its
            // Root file is looked at.
            if (m_nOperation == kChangeRoot && EqualNoCase(entry.name, m_strCvsDirName)) {
                // The first CVS folder of the top folder is kept for last; any other, and every
                // one found below where ownCvs is null, is handled at once.
                if (ownCvs && ownCvs->empty()) {
                    *ownCvs = entry.name;
                } else {
                    RewriteInCvsFolder(folder, entry.name, path);
                }
            } else {
                ScanSubfolder(folder, entry.name, path);
            }
        } else if (m_nOperation == kChangeRoot) {
            // A Root file counts only when the full path ends in cvs, separator, root in any case;
            // e.g. "/w/CVS/Root" matches, "/w/Root" does not.
            if (EqualNoCase(entry.name, m_strRootFileName) &&
                EndsWithNoCase(path, m_strRootSubpath)) {
                RewriteIn(folder, entry.name, path);
            }
        } else if (entry.name.compare(0, m_strTempPrefix.size(), m_strTempPrefix) == 0) {
            DeleteTemporary(folder, entry.name, path);
        }
    }
    path.resize(base);
}

void CToolsCore::ScanSubfolder(Folder& parent, const std::string& name, std::string& path) {
    if (m_bStop) return;
    LogFolder(path);
    std::error_code error;
    std::unique_ptr<Folder> folder = parent.OpenFolder(name, error);
    if (!folder) {
        // One that went away since it was listed has nothing left to walk.
        if (IsNotFound(error)) return;
        ++m_nErrors;
        LogVerdict(Verdict::kError, path, error);
        return;
    }
    ScanEntries(*folder, path, nullptr);
}

// A removed entry counts as done; a failure is logged against its path with the remove's error.
void CToolsCore::DeleteTemporary(Folder& folder, const std::string& name, const std::string& path) {
    const std::error_code error = folder.Remove(name);
    if (!error) {
        ++m_nDone;
        LogVerdict(Verdict::kDeleted, path);
    } else {
        ++m_nErrors;
        LogVerdict(Verdict::kError, path, error);
    }
}

// ---------------------------------------------------------------------------------------------
// Root files

void CToolsCore::RewriteInCvsFolder(Folder& parent, const std::string& name,
                                    const std::string& path) {
    std::error_code error;
    std::unique_ptr<Folder> cvs = parent.OpenFolder(name, error);
    if (!cvs) {
        // A CVS folder that went away since it was listed is passed over without a log line.
        if (IsNotFound(error)) return;
        // Whether it holds a Root file cannot be told: that is a failure, not an absence.
        ++m_nErrors;
        LogVerdict(Verdict::kError, path + kSep + m_strRootFileName, error);
        return;
    }
    // The spellings CVS itself uses are opened straight away; a listing settles any other.
    std::string candidates[3];
    CandidateSpellings(m_strRootFileName, candidates);
    // The first spelling that opens, or fails for any reason but absence, decides, and RewriteOpen
    // logs such a failure. This loop's name hides the parameter, so the logged path is the CVS
    // folder's path plus the spelling tried.
    for (const std::string& name : candidates) {
        std::unique_ptr<File> file = cvs->OpenFile(name, error);
        if (file || !IsNotFound(error)) {
            RewriteOpen(std::move(file), error, path + kSep + name);
            return;
        }
    }
    // Only when every usual spelling is absent is the folder listed, for a Root in some other
    // case; none found means no Root file and no log line.
    const std::string root = FindNoCase(*cvs, m_strRootFileName);
    if (root.empty()) return;
    RewriteIn(*cvs, root, path + kSep + root);
}

void CToolsCore::RewriteIn(Folder& folder, const std::string& name, const std::string& path) {
    std::error_code error;
    std::unique_ptr<File> file = folder.OpenFile(name, error);
    RewriteOpen(std::move(file), error, path);
}

void CToolsCore::RewriteOpen(std::unique_ptr<File> file, std::error_code error,
                             const std::string& path) {
    if (!file) {
        if (IsNotFound(error)) return;
        ++m_nErrors;
        LogVerdict(Verdict::kError, path, error);
        return;
    }
    std::string line;
    bool tooLong = false;
    if ((error = file->ReadFirstLine(kMaxRootLine, line, tooLong))) {
        ++m_nErrors;
        LogVerdict(Verdict::kError, path, error);
    } else if (tooLong || FromTextMode(std::move(line)) != m_strCurrentRoot) {
        ++m_nSkipped;
        LogVerdict(Verdict::kSkipped, path);
    } else if ((error = WriteTextTo(*file, m_strNewRoot))) {
        ++m_nErrors;
        LogVerdict(Verdict::kError, path, error);
    } else {
        ++m_nDone;
        LogVerdict(Verdict::kModified, path);
    }
}

std::error_code CToolsCore::WriteTextTo(File& file, std::string_view text) {
    // Protection is lifted only when present; it is put back when lifting fails or when the write
    // fails after a lift, and nothing is restored here after a successful Replace.
    bool lifted = false;
    if (file.IsReadOnly()) {
        if (std::error_code error = file.MakeWritable()) {
            file.RestoreProtection();
            return error;
        }
        lifted = true;
    }
    const std::error_code error = file.Replace(ToTextMode(text));
    if (error && lifted) file.RestoreProtection();
    return error;
}

std::unique_ptr<File> CToolsCore::OpenByPath(const std::string& path,
                                             std::unique_ptr<Folder>& folder,
                                             std::error_code& error) {
    // Splits at the last separator: "Root" opens in ".", "/Root" in the top folder, "/w/CVS/Root"
    // in "/w/CVS". The folder goes back to the caller, so it stays open next to the file.
    const size_t cut = path.rfind(kSep);
    const std::string dir = cut == std::string::npos ? std::string(".")
                            : cut == 0               ? std::string(1, kSep)
                                                     : path.substr(0, cut);
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    folder = m_pDisk->OpenFolder(dir, error);
    if (!folder) return nullptr;
    return folder->OpenFile(name, error);
}

void CToolsCore::RewriteRootFile(std::string path) {
    std::error_code error;
    std::unique_ptr<Folder> folder;
    // An absent file is no error. When only the file's open failed, RewriteIn opens it again and
    // logs that failure; a file opened here is dropped and opened again the same way.
    if (!OpenByPath(path, folder, error) && IsNotFound(error)) return;
    if (!folder) {
        ++m_nErrors;
        LogVerdict(Verdict::kError, path, error);
        return;
    }
    // With no separator, rfind gives npos and npos + 1 wraps to 0, so the whole path is the name.
    RewriteIn(*folder, path.substr(path.rfind(kSep) + 1), path);
}

CToolsCore::RootLine CToolsCore::ReadRootLine(const std::string& path) {
    RootLine result;
    std::unique_ptr<Folder> folder;
    std::unique_ptr<File> file = OpenByPath(path, folder, result.error);
    // found is true when the file opened or failed for some reason other than absence, so a
    // missing file can be told from an unreadable one.
    result.found = file || !IsNotFound(result.error);
    if (!file) return result;
    std::string line;
    result.error = file->ReadFirstLine(kMaxRootLine, line, result.tooLong);
    // line stays empty after a read error or an overlong first line.
    if (!result.error && !result.tooLong) result.line = FromTextMode(std::move(line));
    return result;
}

std::string CToolsCore::ReadFirstLine(std::string path) {
    return ReadRootLine(path).line;
}

bool CToolsCore::WriteText(std::string path, std::string text) {
    std::error_code error;
    std::unique_ptr<Folder> folder;
    std::unique_ptr<File> file = OpenByPath(path, folder, error);
    // True only when the file opened and WriteTextTo returned no error.
    return file && !WriteTextTo(*file, text);
}

// ---------------------------------------------------------------------------------------------
// Names whatever their letter case

std::string CToolsCore::FindNoCase(Folder& folder, std::string_view name) {
    std::string candidates[3];
    CandidateSpellings(name, candidates);
    for (const std::string& candidate : candidates) {
        if (folder.Exists(candidate)) return candidate;
    }
    DirEntry entry;
    std::error_code error;
    while (folder.Next(entry, error)) {
        if (EqualNoCase(entry.name, name)) return entry.name;
    }
    return std::string();
}

// The same search by path through the disk layer; a folder that cannot be opened gives an empty
// name, as for no match.
std::string CToolsCore::FindNoCase(const std::string& folder, std::string_view name) {
    std::string candidates[3];
    CandidateSpellings(name, candidates);
    for (const std::string& candidate : candidates) {
        if (m_pDisk->Exists(folder + kSep + candidate)) return candidate;
    }
    std::error_code error;
    if (std::unique_ptr<Folder> open = m_pDisk->OpenFolder(folder, error)) {
        DirEntry entry;
        while (open->Next(entry, error)) {
            if (EqualNoCase(entry.name, name)) return entry.name;
        }
    }
    return std::string();
}

// Resolves each part against the folder found so far; e.g. "CVS/Root" under "/w" gives
// "/w/CVS/Root" when "/w" holds "CVS" and that holds "Root". Once one part is not found, the rest
// is appended as given.
std::string CToolsCore::ResolveNoCase(const std::string& folder, std::string_view relative) {
    std::string found = folder;
    bool resolving = true;
    while (!relative.empty()) {
        const size_t cut = relative.find(kSep);
        const std::string_view part = relative.substr(0, cut);
        relative = cut == std::string_view::npos ? std::string_view() : relative.substr(cut + 1);
        std::string name = resolving ? FindNoCase(found, part) : std::string();
        if (name.empty()) {
            // Nothing further down can match either: keep the rest as given.
            resolving = false;
            name = part;
        }
        found += kSep;
        found += name;
    }
    return found;
}

// ---------------------------------------------------------------------------------------------
// The log of a run

void CToolsCore::ResetCounters() {
    m_nDone = 0;
    m_nErrors = 0;
    // m_nSkipped is cleared only for a change of root, the one operation that counts it.
    if (m_nOperation == kChangeRoot) m_nSkipped = 0;
}

const char* CToolsCore::StartLine() const {
    return m_nOperation == kChangeRoot ? "Starting changing CVSROOT:\r\n\r\n"
                                       : "Starting deleting of temporary files:\r\n\r\n";
}

std::string CToolsCore::Summary(bool stopped) const {
    std::string summary = stopped ? "\r\nStopped.\r\n\t" : "\r\nFinished.\r\n\t";
    summary += std::to_string(m_nDone);
    if (m_nOperation == kChangeRoot) {
        summary += " files processed\r\n\t" + std::to_string(m_nSkipped) + " files skipped";
    } else {
        summary += " files deleted";
    }
    summary += "\r\n\t" + std::to_string(m_nErrors) + " errors";
    return summary;
}

void CToolsCore::LogFolder(std::string_view path) {
    // m_line is reused for each log line so its buffer is kept; the log gets the escaped path,
    // OnFolder the path as it is.
    m_line.assign("Examining folder:\t");
    AppendPath(m_line, path);
    m_line += "\r\n";
    AppendLog(m_line);
    OnFolder(path);
}

void CToolsCore::LogVerdict(Verdict verdict, std::string_view path, const std::error_code& error) {
    // The error goes only to OnVerdict; the log line holds the verdict's name and the escaped
    // path.
    m_line.assign("\t");
    m_line += VerdictName(verdict);
    m_line += ":\t";
    AppendPath(m_line, path);
    m_line += "\r\n";
    AppendLog(m_line);
    OnVerdict(verdict, path, error);
}

}  // namespace zendra
