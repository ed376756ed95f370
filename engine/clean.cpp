#include "clean.h"

namespace zendra {

void Clean::TakeFile(Folder& folder, const std::string& name, const std::string& path) {
    if (!name.starts_with(kTempPrefix)) return;
    const std::error_code error = folder.Remove(name);
    // One removed by someone else since it was listed is gone already: nothing to tell.
    if (IsNotFound(error)) return;
    m_run.Done(Verdict::kDeleted, path, error);
}

}  // namespace zendra
