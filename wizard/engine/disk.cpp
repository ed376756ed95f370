/*
 * Gives the disk layer's own errors a std::error_category, so that a DiskError travels in a
 * std::error_code beside system errors and reads as a message.
 */
#include "disk.h"

namespace zendra {
namespace {

class DiskErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "zendra.disk"; }
    std::string message(int value) const override {
        switch (static_cast<DiskError>(value)) {
            case DiskError::kNotRegularFile:
                return "Not a regular file";
            case DiskError::kIsLink:
                return "Is a symbolic link";
            case DiskError::kFolderReplaced:
                return "Folder was replaced while it was walked";
            case DiskError::kFileReplaced:
                return "File was replaced while it was rewritten";
            case DiskError::kReadOnly:
                return "File is read-only";
        }
        // Reached for any int that matches no DiskError enumerator.
        return "Unknown error";
    }
};

}  // namespace

// A function-local static, built on first use, so there is one category object and every code
// MakeError builds compares equal by category.
const std::error_category& DiskCategory() {
    static const DiskErrorCategory category;
    return category;
}

std::error_code MakeError(DiskError error) {
    return {static_cast<int>(error), DiskCategory()};
}

}  // namespace zendra
