// Runs a program as a child process, for tests that watch a program from outside: an exact
// argument vector (and, when given, an exact environment), standard input empty, standard output
// and error read as they come through pipes (or a pseudo-terminal), or sent to files; a pipe of
// chosen capacity to hold the program in the middle of its work, signals sent and their delivery
// awaited, the unprivileged user. This is the one way the tests start programs; child_process.h
// is a shorthand over it for programs started with an environment of their own.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zendra::test {

struct ProgramOptions {
    // Run as kNobody and kNoGroup, with no supplementary group; from a copy where kNobody cannot
    // reach the program (ProgramForNobody).
    bool asNobody = false;
    bool stdoutTerminal = false;  // standard output is a pseudo-terminal
    bool stderrTerminal = false;  // standard error is one (the same when both are)
    size_t stdoutPipeBytes = 0;   // when not 0, the capacity of the standard output pipe
    std::string workDir;          // when not empty, the program starts there
    // When given, the whole environment (NAME=value); otherwise this process's is inherited.
    std::optional<std::vector<std::string>> environment;
    // When not empty, the files (created or truncated) that take standard output and error
    // instead of a pipe.
    std::string stdoutFile, stderrFile;
};

class Program {
public:
    // Starts argv[0] with argv; throws std::runtime_error when it cannot be started.
    Program(const std::vector<std::string>& argv, const ProgramOptions& options = {});
    ~Program();  // kills the program if it still runs
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const { return m_pid; }

    // Reads output until done() holds for what has come, the program ended, or timeout passed;
    // whether done() held.
    bool ReadUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // Waits, reading nothing, until timeout passes or at least bytes of standard output wait in
    // its pipe unread; whether they do.
    bool WaitForUnread(size_t bytes, std::chrono::milliseconds timeout);
    // Waits until signal is no longer pending for the program (its handler has started), or
    // timeout passed; whether it is no longer pending.
    bool WaitForDelivery(int signal, std::chrono::milliseconds timeout);
    // Reads everything until the program ends, then its exit status; -1 when it did not end
    // within timeout (it is then killed), 128 + the signal when a signal ended it.
    int Finish(std::chrono::milliseconds timeout = std::chrono::minutes(2));

    // Whether the program still runs; never blocks (and reads nothing).
    bool Running();
    // Waits, reading nothing, until the program ends or timeout passes; whether it ended.
    bool WaitForExit(std::chrono::milliseconds timeout);
    // The code it exited with, nothing when it has not ended or a signal ended it.
    std::optional<int> ExitCode() const;

    std::string out;       // standard output read so far, unless it is a terminal
    std::string err;       // standard error read so far, unless it is a terminal
    std::string terminal;  // what the program wrote to its terminal

private:
    // Reads what is there, waiting at most timeout for something; false once everything is read.
    bool Pump(std::chrono::milliseconds timeout);

    // Takes the wait status of the program once it has ended; false while it runs.
    bool Reap(bool block);

    pid_t m_pid = -1;
    int m_outFd = -1, m_errFd = -1, m_ptyFd = -1;
    int m_status = -1;      // as Finish gives it
    int m_waitStatus = 0;   // as waitpid gave it
    bool m_killed = false;  // by Finish, at its timeout
    bool m_reaped = false;
};

struct ProgramResult {
    int status = -1;  // as Program::Finish gives it
    std::string out, err, terminal;
};

// Runs the program to its end (two minutes at most).
ProgramResult RunProgram(const std::vector<std::string>& argv, const ProgramOptions& options = {});

// The standard output of a shell command, with "<failed>" after it when the command failed.
std::string Sh(const std::string& command);

}  // namespace zendra::test
