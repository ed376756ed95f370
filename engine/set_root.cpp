#include "set_root.h"

#include <algorithm>
#include <chrono>
#include <future>

#include "file_actions.h"
#include "no_case.h"
#include "root_file.h"
#include "walk.h"

namespace zendra {
namespace {

constexpr char kSep = kPathSeparator;

// Whether a Repository file names an absolute path: one from the root of the file system, or on
// Windows one with a drive.
bool IsAbsoluteRepository(std::string_view repository) {
    return repository.starts_with('/') || StartsWithDrive(repository);
}

// Whether path is folder or lies below it.
bool IsBelow(std::string_view path, std::string_view folder) {
    if (!path.starts_with(folder)) return false;
    if (path.size() == folder.size() || folder.ends_with('/') || folder.ends_with('\\'))
        return true;
    return IsSeparator(path[folder.size()]);
}

}  // namespace

SetRoot::SetRoot(JobRun& run) : m_run(run) {
    m_currentRoots.push_back(run.job.currentRoot);
    for (const std::string& root : run.job.moreCurrentRoots)
        m_currentRoots.push_back(root);
    // Parsed once for every Root of the run: only a move of the repository's path concerns the
    // Repository files, and only when both roots say what their path is.
    m_to = ParseCvsRoot(run.job.newRoot);
    for (const std::string_view root : m_currentRoots) {
        std::optional<CvsRoot> from = ParseCvsRoot(WithoutLineFeed(root));
        if (!from || !m_to || from->path == m_to->path) from.reset();
        m_from.push_back(std::move(from));
    }
}

void SetRoot::Tree(std::string path) {
    TrimSeparators(path);
    const WalkEnd end = ScanFolder(m_run, path, *this);
    const std::shared_ptr<Folder>& top = end.top;
    if (!top) return;
    // The top's own CVS folder, set aside by the walk. After a Root or Repository file that
    // could not be rewritten, the own Root keeps the current root, as after a stop: the same
    // change run again then finds the rest of the tree still to do, and finishes it.
    if (!m_run.stopped && !m_run.cut) {
        if (m_run.rootFileFailed) {
            m_run.ownRootKept = !end.last.empty();
        } else {
            for (const std::string& cvs : end.last)
                RewriteInCvsFolder(*top, cvs, path + kSep + cvs, m_run);
        }
    }
    if (m_run.counts.done == 0) return;
    // Making it durable can take a while on a busy disk: the observer has its turns meanwhile.
    std::future<std::error_code> synced =
        std::async(std::launch::async, [&top] { return top->Sync(); });
    while (synced.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        m_run.Idle();
    if (const std::error_code error = synced.get()) m_run.Error(path, error);
}

FolderUse SetRoot::UseFolder(Folder& parent, const std::string& name, const std::string& path,
                             size_t depth, Teller& teller) {
    if (!EqualNoCase(name, kCvsDirName)) return FolderUse::kEnter;
    // The top folder's own CVS folder waits for the end of the walk.
    if (depth == 0) return FolderUse::kTakeAfterWalk;
    RewriteInCvsFolder(parent, name, path, teller);
    return FolderUse::kTaken;
}

void SetRoot::UseFile(Folder& folder, const std::string& name, const std::string& path,
                      Teller& teller) {
    if (EqualNoCase(name, kRootFileName) && EndsWithNoCase(path, kRootSubpath))
        RewriteIn(folder, name, path, nullptr, teller);
}

void SetRoot::RewriteInCvsFolder(Folder& parent, const std::string& name, const std::string& path,
                                 Teller& teller) {
    std::error_code error;
    std::unique_ptr<Folder> cvs = parent.OpenFolder(name, error);
    if (!cvs) {
        if (IsNotFound(error)) return;
        // Whether it holds a Root file cannot be told: that is a failure, not an absence, told of
        // the file by the name CVS writes.
        teller.Error(path + kSep + Capitalized(kRootFileName), error);
        return;
    }
    // Every Root file the folder holds, whatever the case of its name: on a disk whose names
    // differ by case alone there may be several, and each is handled. Where the system finds a
    // name whatever its case, there is one at most, found by the name CVS writes.
    CvsFolderFiles files;
    if constexpr (kNamesIgnoreCase) {
        const std::string root = Capitalized(kRootFileName);
        if (cvs->Exists(kRepositoryFileName)) files.repository = kRepositoryFileName;
        if (cvs->Exists(root)) RewriteIn(*cvs, root, path + kSep + root, &files, teller);
        return;
    }
    DirEntry entry;
    while (cvs->Next(entry, error)) {
        if (EqualNoCase(entry.name, kRootFileName)) {
            files.roots.push_back(entry.name);  // a folder of that name is an error of its own
        } else if (!entry.isFolder && EqualNoCase(entry.name, kRepositoryFileName) &&
                   (files.repository.empty() || entry.name == kRepositoryFileName)) {
            files.repository = entry.name;
        }
    }
    if (error) {
        // One removed while it was listed holds no Root any more.
        if (!IsNotFound(error)) teller.Error(path + kSep + Capitalized(kRootFileName), error);
        return;
    }
    std::sort(files.roots.begin(), files.roots.end());
    for (const std::string& root : files.roots)
        RewriteIn(*cvs, root, path + kSep + root, &files, teller);
}

void SetRoot::RewriteIn(Folder& folder, const std::string& name, const std::string& path,
                        const CvsFolderFiles* files, Teller& teller) {
    std::error_code error;
    std::unique_ptr<File> file = folder.OpenFile(name, error);
    if (!file) {
        if (!IsNotFound(error)) teller.Error(path, error);
        return;
    }
    const RootLine root = ReadRootLine(*file);
    // What went away since it was listed (the Root, or the checkout that held it) has nothing
    // left to change: that is no failure, as it is none for a cleanup.
    if (IsNotFound(root.error)) return;
    if (root.error) {
        teller.Error(path, root.error);
        return;
    }
    if (m_run.job.keepUnchanged && !root.tooLong && root.line == m_run.job.newRoot) {
        // The first line is the new root with no line end after it: the file holds the new root
        // already when that is all it holds (nothing after a NUL byte either), whichever root
        // its first line was compared with.
        std::string bytes;
        bool cut = false;
        const std::error_code error = file->ReadAll(m_run.job.newRoot.size(), bytes, cut);
        if (error) {
            teller.Error(path, error);
            return;
        }
        if (!cut && bytes == m_run.job.newRoot) {
            teller.Tell(Verdict::kUnchanged, path, {});
            return;
        }
    }
    size_t matched = 0;
    while (matched < m_currentRoots.size() &&
           (root.tooLong || !SameRoot(root.line, m_currentRoots[matched])))
        ++matched;
    if (matched == m_currentRoots.size()) {
        teller.Skipped(path);
        return;
    }
    // The Repository first: a stop or a kill between the two leaves a folder whose Root still
    // matches, which the same change finishes. The new root is written as it is: it holds no
    // line end, and none is added.
    if (const std::optional<CvsRoot>& from = m_from[matched])
        RewriteRepository(folder, files, path.substr(0, path.size() - name.size()), *from, teller);
    error = WriteText(*file, m_run.job.newRoot);
    if (!IsNotFound(error)) teller.Done(Verdict::kModified, path, error);
}

void SetRoot::RewriteRepository(Folder& folder, const CvsFolderFiles* files,
                                const std::string& cvsPath, const CvsRoot& from, Teller& teller) {
    if (files && files->repository.empty()) return;

    // The spelling listed, or else the first of those CVS writes that is there.
    std::string name;
    if (files) {
        name = files->repository;
    } else {
        for (const std::string& candidate :
             {std::string(kRepositoryFileName), UpperCase(kRepositoryFileName)}) {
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
        teller.Error(path, error);
        return;
    }
    // The line end stays as it was, byte for byte.
    size_t end = line.size();
    if (end > 0 && line[end - 1] == '\n') --end;
    if (end > 0 && line[end - 1] == '\r') --end;
    const std::string_view repository = std::string_view(line).substr(0, end);

    // A relative one names a place in whatever the Root names: it moves with it.
    if (!IsAbsoluteRepository(repository) || IsBelow(repository, m_to->path)) return;
    if (!IsBelow(repository, from.path)) {
        // Nothing is guessed: what it names is no part of this move.
        teller.Error(path, MakeError(DiskError::kForeignRepository));
        return;
    }
    std::string_view rest = repository.substr(from.path == "/" ? 0 : from.path.size());
    if (m_to->path.ends_with('/') && rest.starts_with('/')) rest.remove_prefix(1);
    std::string moved = m_to->path;
    moved += rest;
    moved += std::string_view(line).substr(end);
    error = WriteText(*file, moved);
    if (!IsNotFound(error)) teller.Done(Verdict::kModified, path, error);
}

}  // namespace zendra
