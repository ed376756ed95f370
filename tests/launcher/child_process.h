// Runs a program with an exact argument vector and environment, its output
// captured in files, so tests can watch a process from outside.
#ifndef ZENDRA_TESTS_LAUNCHER_CHILD_PROCESS_H
#define ZENDRA_TESTS_LAUNCHER_CHILD_PROCESS_H

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zendra::test {

struct Launch {
    std::string program;
    std::vector<std::string> arguments;    // argv[1..]; argv[0] is the program
    std::vector<std::string> environment;  // NAME=value, nothing inherited
    std::string workDir;
    std::string stdoutFile;  // created or truncated
    std::string stderrFile;
};

class ChildProcess {
public:
    // Starts the program; throws std::runtime_error if it cannot be started.
    explicit ChildProcess(const Launch& launch);
    ~ChildProcess();  // kills the process if it is still running

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // True while the process has not ended. Never blocks.
    bool running();

    // Waits until the process ends or the timeout passes; true when it ended.
    bool waitForExit(std::chrono::milliseconds timeout);

    // Exit code of a process that ended normally, nothing if it was killed or
    // has not ended.
    std::optional<int> exitCode() const;

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

struct Outcome {
    bool finished = false;
    std::optional<int> exitCode;
    std::string out;
    std::string err;
};

// Starts the program and waits for it (one minute at most).
Outcome runToEnd(const Launch& launch);

std::string readFile(const std::string& path);

// Creates or replaces a file with the given content and permission bits.
void writeFile(const std::string& path, const std::string& content, unsigned mode = 0644);

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace zendra::test

#endif  // ZENDRA_TESTS_LAUNCHER_CHILD_PROCESS_H
