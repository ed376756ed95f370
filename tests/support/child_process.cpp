#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "temp_tree.h"

namespace zendra::test {

namespace {

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

const char* outputFile(const std::string& path) {
    return path.empty() ? "/dev/null" : path.c_str();
}

}  // namespace

ChildProcess::ChildProcess(const Launch& launch) {
    std::vector<std::string> argv{launch.program};
    argv.insert(argv.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<std::string> envp = launch.environment;
    std::vector<char*> argvPointers = pointersTo(argv);
    std::vector<char*> envPointers = pointersTo(envp);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile(launch.stdoutFile),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, outputFile(launch.stderrFile),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!launch.workDir.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, launch.workDir.c_str());
    }
    const int error = posix_spawn(&pid_, launch.program.c_str(), &actions, nullptr,
                                  argvPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        throw std::runtime_error("cannot start " + launch.program + ": " + std::strerror(error));
    }
}

ChildProcess::~ChildProcess() {
    if (running()) {
        ::kill(pid_, SIGKILL);
        waitForExit(std::chrono::seconds(10));
    }
}

bool ChildProcess::running() {
    if (status_) {
        return false;
    }
    int status = 0;
    pid_t result = 0;
    do {
        result = ::waitpid(pid_, &status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == pid_) {
        status_ = status;
        return false;
    }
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
    return status_.has_value();
}

std::optional<int> ChildProcess::exitCode() const {
    if (status_ && WIFEXITED(*status_)) {
        return WEXITSTATUS(*status_);
    }
    return std::nullopt;
}

Outcome runToEnd(const Launch& launch, std::chrono::milliseconds timeout) {
    std::optional<TempDir> captured;
    Launch run = launch;
    if (run.stdoutFile.empty() || run.stderrFile.empty()) {
        captured.emplace();
        if (run.stdoutFile.empty()) run.stdoutFile = *captured / "stdout";
        if (run.stderrFile.empty()) run.stderrFile = *captured / "stderr";
    }
    Outcome outcome;
    {
        ChildProcess child(run);
        outcome.finished = child.waitForExit(timeout);
        outcome.exitCode = child.exitCode();
    }
    outcome.out = ReadFile(run.stdoutFile);
    outcome.err = ReadFile(run.stderrFile);
    return outcome;
}

}  // namespace zendra::test
