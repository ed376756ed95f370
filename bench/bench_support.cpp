#include "bench_support.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>

#include <filesystem>
#include <system_error>

namespace zendra::bench {

int PositiveNumber(const char* text) {
    return std::max(1, std::atoi(text));
}

bool RunOptions::Take(int argc, char* argv[], int& i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : "";
    if (arg == "--scale") {
        scale = PositiveNumber(value);
    } else if (arg == "--runs") {
        runs = PositiveNumber(value);
    } else if (arg == "--dir") {
        under = value;
    } else if (arg == "--on-disk") {
        under = "/var/tmp";
        return true;
    } else if (arg == "--keep") {
        keep = true;
        return true;
    } else {
        return false;
    }
    if (i + 1 < argc) ++i;
    return true;
}

std::string MakeWorkFolder(std::string under, const std::string& name) {
    if (under.empty()) under = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/var/tmp";
    std::error_code error;
    std::filesystem::create_directories(under, error);
    std::string pattern = under + "/" + name + "-XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

}  // namespace zendra::bench
