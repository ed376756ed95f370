#include "bench_support.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

namespace zendra::bench {

std::string MakeWorkFolder(std::string under, const std::string& name) {
    if (under.empty()) under = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/var/tmp";
    std::error_code error;
    std::filesystem::create_directories(under, error);
    std::string pattern = under + "/" + name + "-XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

}  // namespace zendra::bench
