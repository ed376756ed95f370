/*
 * Runs callables in a forked child that drops to kNobody and kNoGroup, and passes their string
 * result back to the parent through a pipe. NobodyCanReach builds on this with access().
 * ProgramForNobody uses that check to return the program itself or a copy. A function-local static
 * NobodysPrograms makes the copies in one world-enterable temporary folder, caches them by
 * original path under a mutex, and removes the folder when the process exits.
 */
#include "as_user.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace zendra::test {
namespace {

// The folder that holds the copies of programs made for kNobody, and the copies made so far.
class NobodysPrograms {
public:
    // Runs at process exit, because the only instance is a function-local static; removal errors
    // are ignored.
    ~NobodysPrograms() {
        std::error_code ignored;
        if (!m_folder.empty()) fs::remove_all(m_folder, ignored);
    }

    // A failure leaves nothing cached, so a later call for the same program tries again.
    std::string CopyOf(const std::string& program, std::string* why) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (auto copy = m_copies.find(program); copy != m_copies.end()) return copy->second;
        std::error_code error;
        if (m_folder.empty()) {
            std::string pattern =
                (fs::temp_directory_path(error) / "zendra-nobody-XXXXXX").string();
            // mkdtemp replaces the XXXXXX in place in pattern's buffer and creates the folder with
            // mode 0700. The chmod to 0755 lets nobody enter it.
            if (error || !mkdtemp(pattern.data())) {
                if (why) *why = "no folder for a copy of the program can be made";
                return std::string();
            }
            m_folder = pattern;
            chmod(m_folder.c_str(), 0755);
        }
        const fs::path copy = fs::path(m_folder) / fs::path(program).filename();
        fs::copy_file(program, copy, fs::copy_options::overwrite_existing, error);
        if (error || chmod(copy.c_str(), 0755) != 0) {
            if (why) *why = "the program cannot be copied to " + m_folder + ": " + error.message();
            return std::string();
        }
        // The copy is checked by a real child running as nobody, because the temporary folder's
        // own ancestors may still block it.
        if (!NobodyCanReach(copy.string(), true)) {
            if (why) *why = "nobody cannot run the program even from " + m_folder;
            return std::string();
        }
        return m_copies[program] = copy.string();
    }

private:
    std::mutex m_mutex;
    std::string m_folder;
    std::map<std::string, std::string> m_copies;
};

}  // namespace

bool CanSwitchUser() {
    return geteuid() == 0;
}

std::string RunAsNobody(const std::function<std::string()>& work) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "child failed";
    const pid_t pid = fork();
    if (pid < 0) return "child failed";
    if (pid == 0) {
        // Groups are dropped before the uid: once the process is no longer root, it cannot change
        // its groups. Exit codes 3 and 4 both reach the parent as "child failed".
        close(pipeFds[0]);
        if (setgroups(0, nullptr) != 0 || setresgid(kNoGroup, kNoGroup, kNoGroup) != 0 ||
            setresuid(kNobody, kNobody, kNobody) != 0)
            _exit(3);
        const std::string result = work();
        const char* at = result.data();
        size_t left = result.size();
        // write may put fewer bytes than asked, so the loop continues from where it stopped.
        while (left > 0) {
            const ssize_t put = write(pipeFds[1], at, left);
            if (put <= 0) _exit(4);
            at += put;
            left -= static_cast<size_t>(put);
        }
        _exit(0);
    }
    // The parent closes its write end so that read returns 0 once the child exits. It reads
    // everything before waitpid so that a large result cannot leave the child blocked on a full
    // pipe.
    close(pipeFds[1]);
    std::string result;
    char chunk[4096];
    ssize_t got;
    while ((got = read(pipeFds[0], chunk, sizeof chunk)) > 0)
        result.append(chunk, static_cast<size_t>(got));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
    return result;
}

bool NobodyCanReach(const std::string& path, bool execute) {
    return RunAsNobody([&] {
               // After setresuid the real uid is nobody, so access() checks nobody's rights. A
               // failed child yields "child failed", which counts as unreachable.
               return access(path.c_str(), execute ? X_OK : F_OK) == 0 ? "yes" : "no";
           }) == "yes";
}

std::string ProgramForNobody(const std::string& program, std::string* why) {
    if (!CanSwitchUser()) {
        if (why) *why = "only root can run a program as nobody";
        return std::string();
    }
    if (NobodyCanReach(program, true)) return program;
    static NobodysPrograms copies;
    return copies.CopyOf(program, why);
}

}  // namespace zendra::test
