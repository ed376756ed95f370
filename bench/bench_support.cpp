/*
 * Parses the options every benchmark takes, makes a fresh work folder, and runs a child program
 * with its output redirected, waiting for it and collecting what it used.
 */
#include "bench_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>

#include <filesystem>
#include <system_error>

namespace zendra::bench {

int PositiveNumber(const char* text) {
    // atoi gives 0 for "" or "abc", so those values and any negatives become 1.
    return std::max(1, std::atoi(text));
}

bool RunOptions::ParseOption(int argc, char* argv[], int& i) {
    const std::string arg = argv[i];
    // A missing value reads as "", which PositiveNumber turns into 1 and --dir stores as an empty
    // folder.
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
    // The value is stepped over only when it exists; the flag options return before reaching this.
    if (i + 1 < argc) ++i;
    return true;
}

std::string MakeWorkFolder(std::string under, const std::string& name) {
    if (under.empty()) under = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/var/tmp";
    std::error_code error;
    // The error is ignored here; if the folder still does not exist, mkdtemp fails and the result
    // is empty.
    std::filesystem::create_directories(under, error);
    std::string pattern = under + "/" + name + "-XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

int RunProgram(std::vector<std::string> args, const std::string& out, const std::string& err,
               rusage* usage) {
    // These pointers lead into the strings of args, which is held by value until this function
    // returns.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, descriptors 1 and 2 are opened, created or truncated, before the program
    // starts.
    posix_spawn_file_actions_addopen(&actions, 1, out.empty() ? "/dev/null" : out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.empty() ? "/dev/null" : err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int raw = 0;
        rusage used{};
        wait4(pid, &raw, 0, &used);
        if (usage) *usage = used;
        // A child ended by a signal gives -1, the same as a failed start.
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return status;
}

}  // namespace zendra::bench
