// The reader of CVS/Entries and the merge backups it lets the cleanup delete: for any Entries
// file, every name it gives is one a line of the file gives as "/NAME/", non-empty and without
// "/", a line end or a NUL byte; a name is a merge backup only as ".#", a listed name, "." and a
// revision; and the backups of the names it gives are merge backups.
//
// Input: the Entries file, then, after its last NUL byte, a name to test against it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cvs_entries.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t nul = input.rfind('\0');
    const std::string_view entries = input.substr(0, nul == std::string_view::npos ? size : nul);
    const std::string_view name =
        nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

    const auto files = zendra::EntriesFileNames(entries);
    for (const std::string& file : files) {
        FUZZ_CHECK(!file.empty());
        FUZZ_CHECK(file.find_first_of(std::string_view("/\n\0", 3)) == std::string::npos);
        const std::string line = "/" + file + "/";
        FUZZ_CHECK(entries.starts_with(line) || entries.find("\n" + line) != std::string::npos);
        FUZZ_CHECK(zendra::IsMergeBackup(".#" + file + ".1.1", files));
        FUZZ_CHECK(!zendra::IsMergeBackup("#" + file + ".1.1", files));
        FUZZ_CHECK(!zendra::IsMergeBackup(file, files) || file.starts_with(".#"));
    }

    if (zendra::IsMergeBackup(name, files)) {
        FUZZ_CHECK(zendra::HasMergeBackupForm(name));
        FUZZ_CHECK(name.starts_with(".#"));
        // Some listed name, then a dot and a revision.
        bool found = false;
        for (const std::string& file : files)
            found = found || (name.substr(2).starts_with(file + ".") &&
                              zendra::IsRevision(name.substr(2 + file.size() + 1)));
        FUZZ_CHECK(found);
    }
    return 0;
}
