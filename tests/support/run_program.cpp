/*
 * Starts a child with fork and exec. Its standard input comes from /dev/null, and its output and
 * error go to pipes, to files or to one pseudo-terminal whose ends the parent reads through poll.
 * Pump is the only reader: ReadUntil and Finish loop over it, and each descriptor it finds at its
 * end is closed and set to -1, so Pump returns false once all of them are gone. Reap takes the
 * wait status once and caches it, and Running, WaitForExit, Finish, ExitCode and the destructor
 * all depend on that cache. At its deadline, Finish kills the child and marks it killed, so its
 * status reads -1.
 */
#include "run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "as_user.h"

namespace zendra::test {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what) {
    // errno is read when the message is built, so this must come right after the failing call.
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Appends what fd has to to; false at its end (or when it failed, as a terminal does once the
// program has closed it).
bool ReadInto(int fd, std::string& to) {
    char chunk[16384];
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got > 0) {
        to.append(chunk, static_cast<size_t>(got));
        return true;
    }
    // An interrupted or not-yet-ready read keeps the descriptor open. End of file (0) or any other
    // error reports the end, and Pump then closes the descriptor.
    return got < 0 && (errno == EINTR || errno == EAGAIN);
}

}  // namespace

Program::Program(const std::vector<std::string>& argv, const ProgramOptions& options) {
    int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
    int ptySlave = -1;
    const bool outToFile = !options.stdoutFile.empty(), errToFile = !options.stderrFile.empty();
    // Only a stream that goes neither to the terminal nor to a file gets a pipe. O_CLOEXEC keeps
    // the parent's ends out of the executed program, and dup2 in the child makes new descriptors
    // without that flag.
    if (!options.stdoutTerminal && !outToFile && pipe2(outPipe, O_CLOEXEC) != 0) Fail("pipe");
    if (!options.stderrTerminal && !errToFile && pipe2(errPipe, O_CLOEXEC) != 0) Fail("pipe");
    // Only the standard output pipe can be resized. Once it is full, the program's writes block,
    // and WaitForUnread watches for that.
    if (options.stdoutPipeBytes && outPipe[0] >= 0 &&
        fcntl(outPipe[0], F_SETPIPE_SZ, static_cast<int>(options.stdoutPipeBytes)) < 0)
        Fail("F_SETPIPE_SZ");
    if (options.stdoutTerminal || options.stderrTerminal) {
        // One pseudo-terminal serves both streams when both ask for it. The parent keeps the
        // master side in m_ptyFd and Pump reads it into terminal.
        m_ptyFd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_ptyFd < 0 || grantpt(m_ptyFd) != 0 || unlockpt(m_ptyFd) != 0) Fail("posix_openpt");
        ptySlave = open(ptsname(m_ptyFd), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (ptySlave < 0) Fail("open the terminal");
        winsize size{};
        size.ws_row = 24;
        size.ws_col = 200;
        // The terminal gets a fixed size of 24 rows and 200 columns, so the program sees the same
        // width on every run.
        ioctl(ptySlave, TIOCSWINSZ, &size);
    }
    // kNobody runs the program from where it can reach it.
    std::string why;
    // With asNobody, ProgramForNobody gives the path to execute, or an empty one with the reason
    // in why.
    const std::string program = options.asNobody ? ProgramForNobody(argv.at(0), &why) : argv.at(0);
    if (program.empty()) throw std::runtime_error("cannot run " + argv[0] + " as nobody: " + why);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // args[0] is the path actually executed, which can differ from argv[0]. The pointers stay
    // valid because program and argv outlive the exec in the child.
    args.push_back(const_cast<char*>(program.c_str()));
    for (size_t i = 1; i < argv.size(); ++i)
        args.push_back(const_cast<char*>(argv[i].c_str()));
    args.push_back(nullptr);
    // Stays empty when no environment is given, because execv then passes this process's own.
    std::vector<char*> env;
    if (options.environment) {
        env.reserve(options.environment->size() + 1);
        for (const std::string& entry : *options.environment)
            env.push_back(const_cast<char*>(entry.c_str()));
        env.push_back(nullptr);
    }
    // Opened here, so that a file that cannot be made is an error of the test, not of the program.
    const int outFile =
        outToFile ? open(options.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                  : -1;
    const int errFile =
        errToFile ? open(options.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                  : -1;
    if ((outToFile && outFile < 0) || (errToFile && errFile < 0)) Fail("open an output file");

    // Everything the child needs is prepared before fork, so the child only moves descriptors,
    // changes its state and executes.
    m_pid = fork();
    if (m_pid < 0) Fail("fork");
    if (m_pid == 0) {
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, 0);
        // A terminal wins over a file, and a file over a pipe, in the same order in which the
        // descriptors were made above.
        dup2(options.stdoutTerminal ? ptySlave : outToFile ? outFile : outPipe[1], 1);
        dup2(options.stderrTerminal ? ptySlave : errToFile ? errFile : errPipe[1], 2);
        // A failed chdir or change of user exits with 126 and a failed exec with 127, the codes a
        // shell uses, so Finish reports them as ordinary exit statuses.
        if (!options.workDir.empty() && chdir(options.workDir.c_str()) != 0) _exit(126);
        // Groups are set first, then the group, then the user, because once setresuid has dropped
        // root the other two calls are no longer allowed.
        if (options.asNobody &&
            (setgroups(0, nullptr) != 0 || setresgid(kNoGroup, kNoGroup, kNoGroup) != 0 ||
             setresuid(kNobody, kNobody, kNobody) != 0))
            _exit(126);
        // The signals a shell would give the program: default handling, none blocked.
        sigset_t none;
        sigemptyset(&none);
        // The blocked mask and ignored signals survive exec, so without this the test runner's
        // settings would reach the program.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        if (options.environment) {
            execve(args[0], args.data(), env.data());
        } else {
            execv(args[0], args.data());
        }
        _exit(127);
    }
    // The parent closes the child's ends. If it kept a writer open, a pipe would never report its
    // end and Pump would never finish.
    for (int fd : {outPipe[1], errPipe[1], ptySlave, outFile, errFile}) {
        if (fd >= 0) close(fd);
    }
    m_outFd = outPipe[0];
    m_errFd = errPipe[0];
}

Program::~Program() {
    // A program still running when the object goes is killed and waited for, so it does not
    // outlive the test.
    if (!m_reaped && m_pid > 0) {
        kill(m_pid, SIGKILL);
        Reap(true);
    }
    for (int fd : {m_outFd, m_errFd, m_ptyFd}) {
        if (fd >= 0) close(fd);
    }
}

bool Program::Pump(std::chrono::milliseconds timeout) {
    pollfd fds[3];
    std::string* into[3];
    int* owner[3];
    nfds_t count = 0;
    // Gathers only the descriptors still open, each with the string it fills and the member to
    // reset, so a closed stream drops out of later polls.
    for (auto [fd, to] : {std::pair{&m_outFd, &out}, {&m_errFd, &err}, {&m_ptyFd, &terminal}}) {
        if (*fd < 0) continue;
        fds[count] = {*fd, POLLIN, 0};
        into[count] = to;
        owner[count] = fd;
        ++count;
    }
    if (count == 0) return false;
    // A timeout or a poll error counts as "more may come". Only the loss of every descriptor ends
    // the pumping.
    if (poll(fds, count, static_cast<int>(timeout.count())) <= 0) return true;
    for (nfds_t i = 0; i < count; ++i) {
        // POLLHUP and POLLERR also land here. The read then returns 0 or fails, and the descriptor
        // is closed.
        if (fds[i].revents == 0) continue;
        if (!ReadInto(fds[i].fd, *into[i])) {
            close(fds[i].fd);
            *owner[i] = -1;
        }
    }
    return true;
}

bool Program::ReadUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Each wait is capped at 100 ms so that done() is checked often: with 250 ms left, the
        // next Pump waits at most 100 ms. When time is up or all output has been read, done() is
        // asked one last time.
        if (left.count() <= 0 || !Pump(std::min(left, std::chrono::milliseconds(100))))
            return done();
    }
    return true;
}

bool Program::WaitForUnread(size_t bytes, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int unread = 0;
        // FIONREAD counts the bytes in the pipe without taking them, so a program blocked on a
        // full pipe stays blocked.
        if (ioctl(m_outFd, FIONREAD, &unread) == 0 && static_cast<size_t>(unread) >= bytes)
            return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool Program::WaitForDelivery(int signal, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // Signal n is bit n - 1 of the pending masks: SIGINT, 2, is bit 1, the mask 0x2.
    const unsigned long long bit = 1ULL << (signal - 1);
    for (;;) {
        // Pending for the process (ShdPnd) or its thread (SigPnd), in hexadecimal.
        std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
        unsigned long long pending = 0;
        for (std::string line; std::getline(status, line);) {
            // substr(7) skips the 7-character label, and stoull in base 16 skips the whitespace
            // before the digits.
            if (line.starts_with("ShdPnd:") || line.starts_with("SigPnd:"))
                pending |= std::stoull(line.substr(7), nullptr, 16);
        }
        // A status file that cannot be read leaves pending at 0, which also reads as delivered.
        if (!(pending & bit)) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool Program::Reap(bool block) {
    if (m_reaped) return true;
    int status = 0;
    pid_t got;
    do {
        got = waitpid(m_pid, &status, block ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got != m_pid) return false;
    m_reaped = true;
    m_waitStatus = status;
    // A program Finish killed reads -1 whatever its wait status. Otherwise exit(3) gives 3, death
    // by SIGKILL gives 137 (128 + 9), and anything else gives -1.
    m_status = m_killed              ? -1
               : WIFEXITED(status)   ? WEXITSTATUS(status)
               : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                     : -1;
    return true;
}

int Program::Finish(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // Reads until every stream ends or the deadline passes, so a program blocked on a full pipe
    // can finish before it is waited for.
    while (Clock::now() < deadline && Pump(std::chrono::milliseconds(100))) {
    }
    while (!Reap(false)) {
        if (Clock::now() >= deadline) {
            // m_killed is set before the kill so that Reap records -1 rather than 137.
            m_killed = true;
            kill(m_pid, SIGKILL);
            Reap(true);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    return m_status;
}

bool Program::Running() {
    return !Reap(false);
}

bool Program::WaitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!Reap(false)) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::optional<int> Program::ExitCode() const {
    // A program that Finish killed has no exit code, even though SIGKILL ended it.
    if (!m_reaped || m_killed || !WIFEXITED(m_waitStatus)) return std::nullopt;
    return WEXITSTATUS(m_waitStatus);
}

ProgramResult RunProgram(const std::vector<std::string>& argv, const ProgramOptions& options) {
    Program program(argv, options);
    ProgramResult result;
    // Finish reads all the output before the strings are moved out.
    result.status = program.Finish();
    result.out = std::move(program.out);
    result.err = std::move(program.err);
    result.terminal = std::move(program.terminal);
    return result;
}

std::string Sh(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        size_t got;
        while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0)
            out.append(chunk, got);
        // pclose gives the command's wait status, so any non-zero exit or death by a signal
        // appends the marker. A failed popen gives an empty string.
        if (pclose(pipe) != 0) out += "<failed>";
    }
    return out;
}

}  // namespace zendra::test
