#include "as_user.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zendra::test {

bool CanSwitchUser() {
    return geteuid() == 0;
}

std::string RunAsNobody(const std::function<std::string()>& work) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "child failed";
    const pid_t pid = fork();
    if (pid < 0) return "child failed";
    if (pid == 0) {
        close(pipeFds[0]);
        if (setgroups(0, nullptr) != 0 || setresgid(kNoGroup, kNoGroup, kNoGroup) != 0 ||
            setresuid(kNobody, kNobody, kNobody) != 0)
            _exit(3);
        const std::string result = work();
        const char* at = result.data();
        size_t left = result.size();
        while (left > 0) {
            const ssize_t put = write(pipeFds[1], at, left);
            if (put <= 0) _exit(4);
            at += put;
            left -= static_cast<size_t>(put);
        }
        _exit(0);
    }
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

}  // namespace zendra::test
