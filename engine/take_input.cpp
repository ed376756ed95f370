// What a run takes from the user: its folder and its new root, checked before anything is done.
#include "tools_core.h"

#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace zendra {
namespace {

// White space, as the C library's isspace has it in the "C" locale.
constexpr char kWhiteSpace[] = " \t\n\r\v\f";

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

std::optional<CToolsCore::Refusal> CToolsCore::TakeFolder(std::string typed) {
    const bool empty = typed.empty();
    m_strFolder = std::move(typed);
    while (!m_strFolder.empty() && m_strFolder.back() == kPathSeparator)
        m_strFolder.pop_back();

    // A longer text names no folder the system could open; a cut one could name another.
    if (m_strFolder.size() > kMaxFolderBytes ||
        (!m_pDisk->Exists(m_strFolder) && !IsDriveDesignator(m_strFolder))) {
        if (empty) return Refusal{"You must define folder for processing", "Error"};
        return Refusal{"You specifiy not existing folder, please change it:\n" + m_strFolder,
                       "Error"};
    }
    if (m_nOperation != kChangeRoot) return std::nullopt;

    // Every Root file of the tree is compared with this one's first line: without it there is
    // nothing to compare with. A link for its CVS folder or its Root is refused.
    std::string ownRoot;
    const RootLine own = ReadOwnRootLine(ownRoot);
    if (!own.found)
        return Refusal{"You specify folder not managed by CVS:\n" + OwnRootFileName(), "error"};
    if (own.tooLong) {
        return Refusal{"Cannot read CVSROOT from:\n" + ownRoot +
                           "\nIts first line is too long to be a CVSROOT.",
                       "error"};
    }
    if (own.error) {
        return Refusal{"Cannot read CVSROOT from:\n" + ownRoot + "\n" + own.error.message(),
                       "error"};
    }
    return std::nullopt;
}

std::string CToolsCore::OwnRootFileName() {
    std::string path = m_strFolder;
    bool found = true;
    for (const auto& [name, cvsSpelling] :
         {std::pair<std::string_view, const char*>{m_strCvsDirName, "CVS"},
          {m_strRootFileName, "Root"}}) {
        std::string real = found ? ListedName(*m_pDisk, path, name) : std::string();
        found = !real.empty();
        path += kPathSeparator;
        path += found ? real : cvsSpelling;
    }
    return path;
}

std::string CToolsCore::ReadCurrentRoot() {
    std::string path;
    m_strCurrentRoot = ReadOwnRootLine(path).line;
    std::string shown = m_strCurrentRoot;
    shown.erase(shown.find_last_not_of(kWhiteSpace) + 1);
    return shown;
}

CToolsCore::RootLine CToolsCore::ReadOwnRootLine(std::string& path) {
    RootLine result;
    std::unique_ptr<Folder> cvs;
    std::string name;
    path = FindBelow(m_strFolder, m_strRootSubpath, cvs, name, result.error);
    std::unique_ptr<File> file;
    if (!name.empty()) file = cvs->OpenFile(name, result.error);
    result.found = file || (result.error && !IsNotFound(result.error));
    if (!file) return result;
    std::string line;
    result.error = file->ReadFirstLine(kMaxRootLine, line, result.tooLong);
    if (!result.error && !result.tooLong) result.line = FromTextMode(std::move(line));
    return result;
}

std::optional<CToolsCore::Refusal> CToolsCore::TakeNewRoot(std::string typed) {
    // White space around the root is no part of it; without a root left, every working copy
    // rewritten would lose its repository.
    typed.erase(0, std::min(typed.size(), typed.find_first_not_of(kWhiteSpace)));
    typed.erase(typed.find_last_not_of(kWhiteSpace) + 1);
    if (typed.empty()) return Refusal{"You must define new CVSROOT", "error"};
    // Every Root file rewritten gets it: one that cvs cannot read would leave no folder usable.
    CvsRootProblem problem = CvsRootProblem::kNone;
    if (!ParseCvsRoot(typed, &problem)) {
        std::string text = "The new CVSROOT cannot be used by cvs: ";
        text += CvsRootProblemText(problem);
        text += ".\n\n";
        text += CvsRootForms();
        text.pop_back();  // the last form's line end
        return Refusal{std::move(text), "error", problem};
    }
    m_strNewRoot = std::move(typed);
    return std::nullopt;
}

}  // namespace zendra
