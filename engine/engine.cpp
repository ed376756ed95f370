#include "engine.h"

#include <algorithm>
#include <utility>

#include "clean.h"
#include "file_actions.h"
#include "no_case.h"
#include "root_file.h"
#include "set_root.h"

namespace zendra {
namespace {

// White space, as the C library's isspace has it in the "C" locale.
constexpr char kWhiteSpace[] = " \t\n\r\v\f";

// The longest folder taken for a run (kMaxPathBytes).
constexpr size_t kMaxFolderBytes = kMaxPathBytes;

// The spellings CVS itself uses ("CVS", "Root"), then the name as given.
void CandidateSpellings(std::string_view name, std::string (&out)[3]) {
    out[0] = Capitalized(name);
    out[1] = UpperCase(name);
    out[2] = std::string(name);
}

// The real name of the entry of folder that equals name ignoring case; empty when there is none.
// Where letter case counts, the spellings CVS writes are tried first by name, then the folder is
// listed. Where it does not, a probe by name answers for any spelling, so the name comes from the
// listing; the probes serve only a folder that cannot be listed.
std::string FindIn(Folder& folder, std::string_view name) {
    std::string candidates[3];
    CandidateSpellings(name, candidates);
    auto probe = [&]() -> std::string {
        for (const std::string& candidate : candidates) {
            if (folder.Exists(candidate)) return candidate;
        }
        return std::string();
    };
    if (!kNamesIgnoreCase) {
        if (std::string found = probe(); !found.empty()) return found;
    }
    DirEntry entry;
    std::error_code error;
    while (folder.Next(entry, error)) {
        if (EqualNoCase(entry.name, name)) return entry.name;
    }
    return kNamesIgnoreCase && error ? probe() : std::string();
}

// The name on the disk of the entry of folder that equals name ignoring case, as its folder
// lists it (a probe by name would answer with the name asked for where letter case does not
// count); empty when there is none.
std::string ListedName(Disk& disk, const std::string& folder, std::string_view name) {
    std::error_code error;
    const std::unique_ptr<Folder> open = disk.OpenFolder(folder, error);
    DirEntry entry;
    while (open && open->Next(entry, error)) {
        if (EqualNoCase(entry.name, name)) return entry.name;
    }
    return std::string();
}

}  // namespace

Engine::Engine(Disk* disk)
    : m_ownDisk(disk ? nullptr : MakeSystemDisk()), m_disk(disk ? disk : m_ownDisk.get()) {}

Engine::~Engine() = default;

// ---------------------------------------------------------------------------------------------
// What a job takes from the user

std::optional<Refusal> Engine::TakeFolder(Job& job, std::string typed) {
    const bool empty = typed.empty();
    job.folder = std::move(typed);
    TrimSeparators(job.folder);

    // A longer text names no folder the system could open; a cut one could name another.
    if (job.folder.size() > kMaxFolderBytes ||
        (!m_disk->Exists(job.folder) && !IsDriveDesignator(job.folder))) {
        if (empty) return Refusal{RefusalKind::kNoFolder};
        return Refusal{RefusalKind::kFolderNotFound, job.folder};
    }
    if (job.operation != Operation::kChangeRoot) return std::nullopt;

    // Every Root file of the tree is compared with this one's first line: without it there is
    // nothing to compare with. A link for its CVS folder or its Root is refused.
    std::string ownRoot;
    const RootLine own = ReadOwnRootLine(job.folder, ownRoot);
    if (!own.found) return Refusal{RefusalKind::kNotManagedByCvs, OwnRootFileName(job.folder)};
    if (own.tooLong) return Refusal{RefusalKind::kRootLineTooLong, ownRoot};
    if (own.error) return Refusal{RefusalKind::kRootUnreadable, ownRoot, own.error};
    return std::nullopt;
}

std::string Engine::OwnRootFileName(const std::string& folder) {
    std::string path = folder;
    bool found = true;
    for (const auto& [name, cvsSpelling] :
         {std::pair<std::string_view, const char*>{kCvsDirName, "CVS"}, {kRootFileName, "Root"}}) {
        std::string real = found ? ListedName(*m_disk, path, name) : std::string();
        found = !real.empty();
        path += kPathSeparator;
        path += found ? real : cvsSpelling;
    }
    return path;
}

std::string Engine::ReadCurrentRoot(Job& job) {
    std::string path;
    job.currentRoot = ReadOwnRootLine(job.folder, path).line;
    std::string shown = job.currentRoot;
    shown.erase(shown.find_last_not_of(kWhiteSpace) + 1);
    return shown;
}

RootLine Engine::ReadOwnRootLine(const std::string& folder, std::string& path) {
    std::unique_ptr<Folder> cvs;
    std::string name;
    std::error_code error;
    path = FindBelow(folder, kRootSubpath, cvs, name, error);
    if (!name.empty()) return ReadRootLine(*cvs, name);
    // A part that is there but could not be opened (a link, say) hides whether a Root is there.
    RootLine missing;
    missing.found = error && !IsNotFound(error);
    missing.error = error;
    return missing;
}

std::optional<Refusal> Engine::TakeNewRoot(Job& job, std::string typed) {
    // White space around the root is no part of it; without a root left, every working copy
    // rewritten would lose its repository.
    typed.erase(0, std::min(typed.size(), typed.find_first_not_of(kWhiteSpace)));
    typed.erase(typed.find_last_not_of(kWhiteSpace) + 1);
    if (typed.empty()) return Refusal{RefusalKind::kNoNewRoot};
    // Every Root file rewritten gets it: one that cvs cannot read would leave no folder usable.
    CvsRootProblem problem = CvsRootProblem::kNone;
    if (!ParseCvsRoot(typed, &problem)) {
        Refusal refusal{RefusalKind::kNewRootUnusable, {}, {}, problem};
        refusal.rootNote = UnknownMethodNoteFor(typed);
        return refusal;
    }
    job.newRoot = std::move(typed);
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Runs

Outcome Engine::Run(const Job& job, Observer& observer) {
    JobRun run(job, *m_disk, observer);
    if (job.operation == Operation::kChangeRoot) {
        SetRoot(run).Tree(job.folder);
    } else {
        Clean(run).Tree(job.folder);
    }
    return run.outcome();
}

// ---------------------------------------------------------------------------------------------
// Names whatever their letter case

std::string Engine::FindBelow(const std::string& folder, std::string_view relative,
                              std::unique_ptr<Folder>& parent, std::string& name,
                              std::error_code& error) {
    std::string found = folder;
    name.clear();
    error.clear();
    // The folder is opened by its path; each part below it is looked for in the folder above,
    // opened by name: never through a link.
    parent = m_disk->OpenFolder(folder, error);
    error.clear();
    while (!relative.empty()) {
        const size_t cut = relative.find(kPathSeparator);
        const std::string_view part = relative.substr(0, cut);
        relative = cut == std::string_view::npos ? std::string_view() : relative.substr(cut + 1);
        std::string real = parent ? FindIn(*parent, part) : std::string();
        if (real.empty() && error) {
            // Below a folder that is there but could not be opened (a link, say), nothing can be
            // looked for: the name is spelled as CVS writes it, its first letter in upper case
            // ("Root").
            real = Capitalized(part);
        } else if (real.empty()) {
            // Nothing further down can match either: keep the rest as given.
            parent.reset();
            real = part;
        } else if (!relative.empty()) {
            parent = parent->OpenFolder(real, error);
        } else {
            name = real;
        }
        found += kPathSeparator;
        found += real;
    }
    return found;
}

}  // namespace zendra
