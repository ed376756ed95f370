// Runs a program as a child process with an exact argument vector and environment, its output
// captured, so that tests can watch a program from outside.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace zendra::test {

struct Launch {
    std::string program;                   // started by this path, never searched for
    std::vector<std::string> arguments;    // argv[1..]; argv[0] is the program
    std::vector<std::string> environment;  // NAME=value, nothing inherited
    std::string workDir;                   // empty: this process's own
    // Files that take the standard output and error, created or truncated. Left empty, runToEnd
    // captures them in files of its own and a ChildProcess discards them. Standard input is
    // always /dev/null.
    std::string stdoutFile;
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
    bool finished = false;        // ended before the timeout; killed otherwise
    std::optional<int> exitCode;  // nothing when it did not end normally
    std::string out;              // what it wrote to its standard output
    std::string err;              // and to its standard error
};

// Starts the program and waits for it to end, killing it once the timeout has passed.
Outcome runToEnd(const Launch& launch, std::chrono::milliseconds timeout = std::chrono::minutes(1));

}  // namespace zendra::test
