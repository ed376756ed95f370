// A shorthand over run_program.h for a program started with an exact environment of its own: what
// the launcher and package tests start, and how they see its end.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zendra::test {

class Program;

struct Launch {
    std::string program;                   // started by this path, never searched for
    std::vector<std::string> arguments;    // argv[1..]; argv[0] is the program
    std::vector<std::string> environment;  // NAME=value, nothing inherited
    std::string workDir;                   // empty: this process's own
    // Files that take the standard output and error, created or truncated. Left empty, runToEnd
    // captures them and a ChildProcess discards them. Standard input is always /dev/null.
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

    pid_t pid() const;

    // True while the process has not ended. Never blocks.
    bool running();

    // Waits until the process ends or the timeout passes; true when it ended.
    bool waitForExit(std::chrono::milliseconds timeout);

    // Exit code of a process that ended normally, nothing if it was killed or has not ended.
    std::optional<int> exitCode() const;

private:
    std::unique_ptr<Program> m_program;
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
