#include "child_process.h"

#include "run_program.h"
#include "temp_tree.h"

namespace zendra::test {
namespace {

// argv[0] is the program path itself, followed by the arguments.
std::vector<std::string> Argv(const Launch& launch) {
    std::vector<std::string> argv{launch.program};
    argv.insert(argv.end(), launch.arguments.begin(), launch.arguments.end());
    return argv;
}

ProgramOptions Options(const Launch& launch) {
    ProgramOptions options;
    options.environment = launch.environment;
    options.workDir = launch.workDir;
    options.stdoutFile = launch.stdoutFile;
    options.stderrFile = launch.stderrFile;
    return options;
}

}  // namespace

// Turns the Launch into argv and options for a Program, which it then owns.
ChildProcess::ChildProcess(const Launch& launch) {
    // Nobody reads its output: what is not sent to a file is thrown away.
    ProgramOptions options = Options(launch);
    // Streams without a named file go to /dev/null, so no pipe is left that nobody drains.
    if (options.stdoutFile.empty()) options.stdoutFile = "/dev/null";
    if (options.stderrFile.empty()) options.stderrFile = "/dev/null";
    m_program = std::make_unique<Program>(Argv(launch), options);
}

ChildProcess::~ChildProcess() = default;

pid_t ChildProcess::pid() const {
    return m_program->pid();
}

bool ChildProcess::running() {
    return m_program->Running();
}

bool ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
    return m_program->WaitForExit(timeout);
}

std::optional<int> ChildProcess::exitCode() const {
    return m_program->ExitCode();
}

Outcome runToEnd(const Launch& launch, std::chrono::milliseconds timeout) {
    Program program(Argv(launch), Options(launch));
    Outcome outcome;
    // Counts as finished when Finish does not return -1 or when an exit code was recorded.
    outcome.finished = program.Finish(timeout) != -1 || program.ExitCode().has_value();
    outcome.exitCode = program.ExitCode();
    // When a file was named, the output is read back from it after the end; otherwise the
    // Program's captured text is moved out.
    outcome.out = launch.stdoutFile.empty() ? std::move(program.out) : ReadFile(launch.stdoutFile);
    outcome.err = launch.stderrFile.empty() ? std::move(program.err) : ReadFile(launch.stderrFile);
    return outcome;
}

}  // namespace zendra::test
