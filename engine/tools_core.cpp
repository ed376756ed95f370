#include "tools_core.h"

#include <algorithm>
#include <chrono>
#include <future>

namespace zendra {
namespace {

constexpr char kSep = kPathSeparator;

char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The name with its first letter in upper case, as CVS writes "Root" (used where the system
// finds names whatever their case).
[[maybe_unused]] std::string CapitalName(std::string_view name) {
    std::string capital(name);
    if (!capital.empty()) capital[0] = Upper(capital[0]);
    return capital;
}

// The spellings CVS itself uses ("CVS", "Root"), then the name as given.
void CandidateSpellings(std::string_view name, std::string (&out)[3]) {
    out[0] = out[1] = out[2] = std::string(name);
    if (!out[0].empty()) out[0][0] = Upper(out[0][0]);
    for (char& c : out[1])
        c = Upper(c);
}

std::string_view WithoutLineFeed(std::string_view line) {
    if (line.ends_with('\n')) line.remove_suffix(1);
    return line;
}

// Whether a Repository file names an absolute path: one from the root of the file system, or on
// Windows one with a drive.
bool IsAbsoluteRepository(std::string_view repository) {
    if (repository.starts_with('/')) return true;
    return kDrivePaths && repository.size() >= 3 && repository[1] == ':' &&
           (repository[2] == '/' || repository[2] == '\\') &&
           ((repository[0] >= 'A' && repository[0] <= 'Z') ||
            (repository[0] >= 'a' && repository[0] <= 'z'));
}

// Whether path is folder or lies below it.
bool IsBelow(std::string_view path, std::string_view folder) {
    if (!path.starts_with(folder)) return false;
    if (path.size() == folder.size() || folder.ends_with('/') || folder.ends_with('\\'))
        return true;
    return path[folder.size()] == '/' || (kDrivePaths && path[folder.size()] == '\\');
}

}  // namespace

bool SameRoot(std::string_view line, std::string_view root) {
    return WithoutLineFeed(line) == WithoutLineFeed(root);
}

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
    return "Error";
}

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
    if (m_bStop) return;
    while (!path.empty() && path.back() == kSep)
        path.pop_back();
    LogFolder(path);

    std::error_code error;
    std::unique_ptr<Folder> top = m_pDisk->OpenFolder(path, error);
    if (!top) {
        ++m_nErrors;
        LogVerdict(Verdict::kError, path, error);
        return;
    }
    const int doneBefore = m_nDone;
    Walk walk(std::move(top), path);
    const std::string ownCvs = WalkEntries(walk);
    if (m_nOperation != kChangeRoot) return;

    // The folder's own Root last: after a stop it still holds the root the rest of the tree is
    // compared with, so running the same change again finishes the job.
    if (!ownCvs.empty() && !m_bStop) RewriteInCvsFolder(walk.top(), ownCvs, path + kSep + ownCvs);
    if (m_nDone > doneBefore) {
        // Making it durable can take a while on a busy disk: events go on meanwhile.
        Folder& folder = walk.top();
        std::future<std::error_code> synced =
            std::async(std::launch::async, [&folder] { return folder.Sync(); });
        while (synced.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            PumpEvents();
        if ((error = synced.get())) {
            ++m_nErrors;
            LogVerdict(Verdict::kError, path, error);
        }
    }
}

std::string CToolsCore::WalkEntries(Walk& walk) {
    const bool change = m_nOperation == kChangeRoot;
    std::string ownCvs;
    Walk::Entry entry;
    for (;;) {
        PumpEvents();
        if (!walk.Next(entry)) break;
        const std::string& path = walk.path();
        switch (entry.kind) {
            case Walk::Kind::kListError:
                ++m_nErrors;
                LogVerdict(Verdict::kError, path, entry.error);
                break;
            case Walk::Kind::kFolder:
                if (change && EqualNoCase(entry.name, m_strCvsDirName)) {
                    // The top folder's own CVS folder waits for the end of the walk.
                    if (entry.depth == 0 && ownCvs.empty()) {
                        ownCvs = entry.name;
                    } else {
                        RewriteInCvsFolder(*entry.folder, entry.name, path);
                    }
                } else if (!m_bStop) {
                    LogFolder(path);
                    const std::error_code error = walk.Enter();
                    // One that went away since it was listed has nothing left to walk.
                    if (error && !IsNotFound(error)) {
                        ++m_nErrors;
                        LogVerdict(Verdict::kError, path, error);
                    }
                }
                break;
            case Walk::Kind::kFile:
                if (change) {
                    if (EqualNoCase(entry.name, m_strRootFileName) &&
                        EndsWithNoCase(path, m_strRootSubpath)) {
                        RewriteIn(*entry.folder, entry.name, path, nullptr);
                    }
                } else if (entry.name.compare(0, m_strTempPrefix.size(), m_strTempPrefix) == 0) {
                    DeleteTemporary(*entry.folder, entry.name, path);
                }
                break;
        }
    }
    return ownCvs;
}

void CToolsCore::DeleteTemporary(Folder& folder, const std::string& name, const std::string& path) {
    const std::error_code error = folder.Remove(name);
    // One removed by someone else since it was listed is gone already: nothing to tell.
    if (IsNotFound(error)) return;
    TellDone(Verdict::kDeleted, path, error);
}

void CToolsCore::TellDone(Verdict done, const std::string& path, const std::error_code& error) {
    if (error) {
        ++m_nErrors;
        LogVerdict(Verdict::kError, path, error);
    } else {
        ++m_nDone;
        LogVerdict(done, path);
    }
}

// ---------------------------------------------------------------------------------------------
// Root files

void CToolsCore::RewriteInCvsFolder(Folder& parent, const std::string& name,
                                    const std::string& path) {
    std::error_code error;
    std::unique_ptr<Folder> cvs = parent.OpenFolder(name, error);
    if (!cvs) {
        if (IsNotFound(error)) return;
        // Whether it holds a Root file cannot be told: that is a failure, not an absence.
        ++m_nErrors;
        LogVerdict(Verdict::kError, path + kSep + m_strRootFileName, error);
        return;
    }
    // Every Root file the folder holds, whatever the case of its name: on a disk whose names
    // differ by case alone there may be several, and each is handled. Where the system finds a
    // name whatever its case, there is one at most, found by the name CVS writes.
    CvsFolderFiles files;
    if constexpr (kNamesIgnoreCase) {
        const std::string root = CapitalName(m_strRootFileName);
        if (cvs->Exists(kRepositoryFileName)) files.repository = kRepositoryFileName;
        if (cvs->Exists(root)) RewriteIn(*cvs, root, path + kSep + root, &files);
        return;
    }
    DirEntry entry;
    while (cvs->Next(entry, error)) {
        if (EqualNoCase(entry.name, m_strRootFileName)) {
            files.roots.push_back(entry.name);  // a folder of that name is an error of its own
        } else if (!entry.isFolder && EqualNoCase(entry.name, kRepositoryFileName) &&
                   (files.repository.empty() || entry.name == kRepositoryFileName)) {
            files.repository = entry.name;
        }
    }
    if (error) {
        ++m_nErrors;
        LogVerdict(Verdict::kError, path + kSep + m_strRootFileName, error);
        return;
    }
    std::sort(files.roots.begin(), files.roots.end());
    for (const std::string& root : files.roots)
        RewriteIn(*cvs, root, path + kSep + root, &files);
}

void CToolsCore::RewriteIn(Folder& folder, const std::string& name, const std::string& path,
                           const CvsFolderFiles* files) {
    std::error_code error;
    std::unique_ptr<File> file = folder.OpenFile(name, error);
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
    } else if (tooLong || !SameRoot(FromTextMode(std::move(line)), m_strCurrentRoot)) {
        ++m_nSkipped;
        LogVerdict(Verdict::kSkipped, path);
    } else {
        // The Repository first: a stop or a kill between the two leaves a folder whose Root
        // still matches, which the same change finishes.
        RewriteRepository(folder, files, path.substr(0, path.size() - name.size()));
        TellDone(Verdict::kModified, path, WriteTextTo(*file, m_strNewRoot));
    }
}

void CToolsCore::RewriteRepository(Folder& folder, const CvsFolderFiles* files,
                                   const std::string& cvsPath) {
    // Only a move of the repository's path concerns the Repository file, and only when both
    // roots say what their path is.
    const RepositoryMove& move = MoveOfThisChange();
    if (!move.from || !move.to || move.from->path == move.to->path) return;
    const std::optional<CvsRoot>& from = move.from;
    const std::optional<CvsRoot>& to = move.to;
    if (files && files->repository.empty()) return;

    // The spelling listed, or else the first of those CVS writes that is there.
    std::string name;
    if (files) {
        name = files->repository;
    } else {
        std::string candidates[3];
        CandidateSpellings(kRepositoryFileName, candidates);
        for (const std::string& candidate : candidates) {
            if (folder.Exists(candidate)) {
                name = candidate;
                break;
            }
        }
        if (name.empty()) return;
    }
    std::error_code error;
    std::unique_ptr<File> file = folder.OpenFile(name, error);
    if (!file && IsNotFound(error)) return;
    const std::string path = cvsPath + name;
    std::string line;
    bool tooLong = false;
    if (file && !(error = file->ReadFirstLine(kMaxRootLine, line, tooLong)) && tooLong)
        error = MakeError(DiskError::kForeignRepository);
    if (error) {
        ++m_nErrors;
        LogVerdict(Verdict::kError, path, error);
        return;
    }
    // The line end stays as it was, byte for byte.
    size_t end = line.size();
    if (end > 0 && line[end - 1] == '\n') --end;
    if (end > 0 && line[end - 1] == '\r') --end;
    const std::string_view repository = std::string_view(line).substr(0, end);

    // A relative one names a place in whatever the Root names: it moves with it.
    if (!IsAbsoluteRepository(repository) || IsBelow(repository, to->path)) return;
    if (!IsBelow(repository, from->path)) {
        // Nothing is guessed: what it names is no part of this move.
        ++m_nErrors;
        LogVerdict(Verdict::kError, path, MakeError(DiskError::kForeignRepository));
        return;
    }
    std::string_view rest = repository.substr(from->path == "/" ? 0 : from->path.size());
    if (to->path.ends_with('/') && rest.starts_with('/')) rest.remove_prefix(1);
    std::string moved = to->path;
    moved += rest;
    moved += std::string_view(line).substr(end);
    TellDone(Verdict::kModified, path, WriteBytesTo(*file, moved));
}

const CToolsCore::RepositoryMove& CToolsCore::MoveOfThisChange() {
    // Parsed once for every Root of a run: the roots change only between runs.
    if (m_move.current != m_strCurrentRoot || m_move.next != m_strNewRoot) {
        m_move.current = m_strCurrentRoot;
        m_move.next = m_strNewRoot;
        m_move.from = ParseCvsRoot(WithoutLineFeed(m_strCurrentRoot));
        m_move.to = ParseCvsRoot(m_strNewRoot);
    }
    return m_move;
}

std::error_code CToolsCore::WriteTextTo(File& file, std::string_view text) {
    return WriteBytesTo(file, ToTextMode(text));
}

std::error_code CToolsCore::WriteBytesTo(File& file, std::string_view bytes) {
    bool lifted = false;
    if (file.IsReadOnly()) {
        if (std::error_code error = file.MakeWritable()) {
            file.RestoreProtection();
            return error;
        }
        lifted = true;
    }
    const std::error_code error = file.Replace(bytes);
    if (error && lifted) file.RestoreProtection();
    return error;
}

std::unique_ptr<File> CToolsCore::OpenByPath(const std::string& path,
                                             std::unique_ptr<Folder>& folder,
                                             std::error_code& error) {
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
    if (!OpenByPath(path, folder, error) && IsNotFound(error)) return;
    if (!folder) {
        ++m_nErrors;
        LogVerdict(Verdict::kError, path, error);
        return;
    }
    RewriteIn(*folder, path.substr(path.rfind(kSep) + 1), path, nullptr);
}

CToolsCore::RootLine CToolsCore::ReadRootLine(const std::string& path) {
    RootLine result;
    std::unique_ptr<Folder> folder;
    std::unique_ptr<File> file = OpenByPath(path, folder, result.error);
    result.found = file || !IsNotFound(result.error);
    if (!file) return result;
    std::string line;
    result.error = file->ReadFirstLine(kMaxRootLine, line, result.tooLong);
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

std::string CToolsCore::ResolveNoCase(const std::string& folder, std::string_view relative) {
    std::unique_ptr<Folder> parent;
    std::string name;
    std::error_code error;
    return FindBelow(folder, relative, parent, name, error);
}

std::string CToolsCore::FindBelow(const std::string& folder, std::string_view relative,
                                  std::unique_ptr<Folder>& parent, std::string& name,
                                  std::error_code& error) {
    std::string found = folder;
    name.clear();
    error.clear();
    // The folder is opened by its path; each part below it is looked for in the folder above,
    // opened by name: never through a link.
    parent = m_pDisk->OpenFolder(folder, error);
    error.clear();
    while (!relative.empty()) {
        const size_t cut = relative.find(kSep);
        const std::string_view part = relative.substr(0, cut);
        relative = cut == std::string_view::npos ? std::string_view() : relative.substr(cut + 1);
        std::string real = parent ? FindNoCase(*parent, part) : std::string();
        if (real.empty()) {
            // Nothing further down can match either: keep the rest as given.
            parent.reset();
            real = part;
        } else if (!relative.empty()) {
            parent = parent->OpenFolder(real, error);
        } else {
            name = real;
        }
        found += kSep;
        found += real;
    }
    return found;
}

// ---------------------------------------------------------------------------------------------
// The log of a run

void CToolsCore::ResetCounters() {
    m_nDone = 0;
    m_nErrors = 0;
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
    m_line.assign("Examining folder:\t");
    AppendPath(m_line, path);
    m_line += "\r\n";
    AppendLog(m_line);
    OnFolder(path);
}

void CToolsCore::LogVerdict(Verdict verdict, std::string_view path, const std::error_code& error) {
    m_line.assign("\t");
    m_line += VerdictName(verdict);
    m_line += ":\t";
    AppendPath(m_line, path);
    m_line += "\r\n";
    AppendLog(m_line);
    OnVerdict(verdict, path, error);
}

}  // namespace zendra
