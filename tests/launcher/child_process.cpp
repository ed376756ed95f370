/*
 * Starts a child with posix_spawn, using an explicit argv and environment, stdin from /dev/null,
 * and stdout and stderr sent to files. It then tracks the child by its pid. running() polls
 * waitpid without blocking and caches the raw status once the child is reaped, so later calls and
 * exitCode() read that cache. waitForExit loops on running() with 5 ms sleeps until a deadline.
 * runToEnd chains these steps and reads the output files only after the child object has gone.
 * TempDir and the file helpers give tests scratch folders and files.
 */
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace zendra::test {

namespace {

// The pointers point into each string's buffer and end with a null, as posix_spawn expects. They
// stay valid only while the strings are unchanged and alive, which is why the constructor keeps
// argv and envp until the spawn returns.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

ChildProcess::ChildProcess(const Launch& launch) {
    std::vector<std::string> argv{launch.program};
    argv.insert(argv.end(), launch.arguments.begin(), launch.arguments.end());
    // Copied because pointersTo needs non-const strings, while launch is const.
    std::vector<std::string> envp = launch.environment;
    std::vector<char*> argvPointers = pointersTo(argv);
    std::vector<char*> envPointers = pointersTo(envp);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Stdin comes from /dev/null, so a child that reads it gets end of file rather than the test's
    // terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, launch.stdoutFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, launch.stderrFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // An empty workDir keeps the parent's working folder.
    if (!launch.workDir.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, launch.workDir.c_str());
    }
    // posix_spawn returns an error number instead of setting errno, hence strerror(error).
    const int error = posix_spawn(&pid_, launch.program.c_str(), &actions, nullptr,
                                  argvPointers.data(), envPointers.data());
    // The actions are destroyed before the check, so the throwing path releases them too.
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        throw std::runtime_error("cannot start " + launch.program + ": " + std::strerror(error));
    }
}

ChildProcess::~ChildProcess() {
    // A child still running is killed and given up to 10 seconds to be reaped.
    if (running()) {
        ::kill(pid_, SIGKILL);
        waitForExit(std::chrono::seconds(10));
    }
}

bool ChildProcess::running() {
    // Once reaped, the pid can no longer be waited on, so the cached status is the only record.
    if (status_) {
        return false;
    }
    int status = 0;
    pid_t result = 0;
    // An interrupted waitpid is retried.
    do {
        result = ::waitpid(pid_, &status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == pid_) {
        status_ = status;
        return false;
    }
    // 0 means still running; any other waitpid failure reports not running, without storing a
    // status.
    return result == 0;
}

bool ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A waitpid failure also ends the loop, but without a status, so the result is then false.
    return status_.has_value();
}

std::optional<int> ChildProcess::exitCode() const {
    // A child ended by a signal has a status but no exit code.
    if (status_ && WIFEXITED(*status_)) {
        return WEXITSTATUS(*status_);
    }
    return std::nullopt;
}

Outcome runToEnd(const Launch& launch) {
    Outcome outcome;
    {
        // The inner scope destroys the child (killing it if it outran the minute) before its files
        // are read, so they are complete.
        ChildProcess child(launch);
        outcome.finished = child.waitForExit(std::chrono::minutes(1));
        outcome.exitCode = child.exitCode();
    }
    outcome.out = readFile(launch.stdoutFile);
    outcome.err = readFile(launch.stderrFile);
    return outcome;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& content, unsigned mode) {
    {
        // The inner scope closes the stream before chmod; a write failure throws first.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
        if (!out) {
            throw std::runtime_error("cannot write " + path);
        }
    }
    if (::chmod(path.c_str(), mode) != 0) {
        throw std::runtime_error("cannot chmod " + path);
    }
}

TempDir::TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zendra-launcher-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern's own buffer becomes the
    // folder's name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing.
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace zendra::test
