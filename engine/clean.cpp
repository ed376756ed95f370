#include "clean.h"

namespace zendra {

void Clean::TakeFile(Folder& folder, const std::string& name, const std::string& path,
                     Teller& teller) {
    if (!name.starts_with(kTempPrefix)) return;
    const std::error_code error = folder.Remove(name);
    // One removed by someone else since it was listed is gone already: nothing to tell.
    if (IsNotFound(error)) return;
    teller.Done(Verdict::kDeleted, path, error);
}

}  // namespace zendra
