#include "cvs_entries.h"

namespace zendra {

EntriesFiles ReadEntries(std::string_view entries) {
    EntriesFiles files;
    while (!entries.empty()) {
        const size_t end = entries.find('\n');
        std::string_view line = entries.substr(0, end);
        entries.remove_prefix(end == std::string_view::npos ? entries.size() : end + 1);
        if (line.empty() || line.front() != '/') continue;
        line.remove_prefix(1);
        const size_t slash = line.find('/');
        // A line cut short before the name's closing slash lists nothing.
        if (slash == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, slash);
        if (name.empty() || name.find('\0') != std::string_view::npos) continue;
        files.names.emplace(name);
        // REV, then TIME up to its own slash (or the end of a line cut short).
        std::string_view rest = line.substr(slash + 1);
        const size_t revEnd = rest.find('/');
        if (revEnd == std::string_view::npos) continue;
        rest.remove_prefix(revEnd + 1);
        if (rest.substr(0, rest.find('/')).find('+') != std::string_view::npos)
            files.inConflict.emplace(name);
    }
    return files;
}

NameSet EntriesFileNames(std::string_view entries) {
    return ReadEntries(entries).names;
}

bool HoldsConflictMarkers(std::string_view text) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        if (line.starts_with("<<<<<<< ") || line.starts_with(">>>>>>> ")) return true;
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return false;
}

bool IsRevision(std::string_view text) {
    int numbers = 0;
    size_t digits = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.' && digits > 0) {
            ++numbers;
            digits = 0;
        } else {
            return false;
        }
    }
    return digits > 0 && numbers + 1 >= 2;
}

namespace {

// Whether name is ".#NAME.REV" for a revision REV and a non-empty NAME that listed takes.
template <typename Listed>
bool IsBackupOf(std::string_view name, const Listed& listed) {
    constexpr std::string_view kPrefix = ".#";
    if (!name.starts_with(kPrefix)) return false;
    const std::string_view rest = name.substr(kPrefix.size());
    // NAME may hold dots itself: every dot may be the one before REV.
    for (size_t dot = rest.find('.'); dot != std::string_view::npos;
         dot = rest.find('.', dot + 1)) {
        if (dot > 0 && IsRevision(rest.substr(dot + 1)) && listed(rest.substr(0, dot))) return true;
    }
    return false;
}

}  // namespace

bool IsMergeBackup(std::string_view name, const NameSet& files) {
    return IsBackupOf(name, [&](std::string_view file) { return files.contains(file); });
}

bool IsMergeBackupOf(std::string_view name, const std::function<bool(std::string_view)>& test) {
    return IsBackupOf(name, test);
}

bool HasMergeBackupForm(std::string_view name) {
    return IsBackupOf(name, [](std::string_view) { return true; });
}

}  // namespace zendra
