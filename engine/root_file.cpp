/*
 * Reads and compares a CVS Root file's first line. ReadRootLine opens the entry by name, tells a
 * missing entry apart from other errors, and reads a bounded first line that it converts from text
 * mode. SameRoot and NamesRootOrRepository only test strings.
 */
#include "root_file.h"

#include <utility>

#include "no_case.h"
#include "text_mode.h"

namespace zendra {

std::string_view WithoutLineFeed(std::string_view line) {
    if (line.ends_with('\n')) line.remove_suffix(1);
    return line;
}

bool SameRoot(std::string_view line, std::string_view root) {
    return WithoutLineFeed(line) == WithoutLineFeed(root);
}

bool NamesRootOrRepository(std::string_view path) {
    for (const std::string_view name : {std::string_view("root"), std::string_view("repository")}) {
        if (!EndsWithNoCase(path, name)) continue;
        // For "a/CVS/Root", removing "root" leaves "a/CVS/", which ends in a separator preceded by
        // "cvs".
        const std::string_view folder = path.substr(0, path.size() - name.size());
        if (!folder.empty() && IsSeparator(folder.back()) &&
            EndsWithNoCase(folder.substr(0, folder.size() - 1), "cvs"))
            return true;
    }
    return false;
}

RootLine ReadRootLine(File& file) {
    RootLine result;
    // The file is already open, so the entry exists.
    result.found = true;
    std::string line;
    result.error = file.ReadFirstLine(kMaxRootLine, line, result.tooLong);
    if (!result.error && !result.tooLong) result.line = FromTextMode(std::move(line));
    return result;
}

RootLine ReadRootLine(Folder& folder, std::string_view name) {
    std::error_code error;
    const std::unique_ptr<File> file = folder.OpenFile(name, error);
    if (file) return ReadRootLine(*file);
    RootLine result;
    // Only a not-found error means no entry. Any other failure to open still counts as an entry
    // that exists.
    result.found = !IsNotFound(error);
    result.error = error;
    return result;
}

}  // namespace zendra
