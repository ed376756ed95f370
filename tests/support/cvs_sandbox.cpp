/*
 * Drives the installed cvs client through the shell. Quoted wraps each word for the shell, and Cvs
 * runs one command, returning its status and combined output. CvsSandbox calls Cvs in sequence to
 * build two repositories and nested checkouts. Pserver opens a repository to everyone and listens
 * on a kernel-chosen loopback port. A thread accepts connections and forks `cvs pserver` for each
 * one; the destructor shuts the listener to end that thread, then kills and reaps the children.
 */
#include "cvs_sandbox.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "temp_tree.h"

namespace zendra::test {
namespace {

namespace fs = std::filesystem;

// Example: it's becomes 'it'\''s': the quote is closed, an escaped quote is added, and the quote
// is reopened.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

}  // namespace

bool HaveCvs() {
    // command -v exits with 0 only when cvs is found on PATH.
    return std::system("command -v cvs >/dev/null 2>&1") == 0;
}

int Cvs(const std::string& folder, const std::vector<std::string>& args, std::string* output,
        const std::string& home) {
    // No terminal: cvs login then reads the password from its standard input.
    std::string command = "cd " + Quoted(folder) + " && ";
    // The HOME prefix applies to cvs alone, not to the cd.
    if (!home.empty()) command += "HOME=" + Quoted(home) + " ";
    // setsid runs cvs without a controlling terminal. 2>&1 merges standard error into the captured
    // output.
    command += "setsid cvs -f";
    for (const std::string& arg : args)
        command += " " + Quoted(arg);
    command += " </dev/null 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    char chunk[4096];
    for (size_t got; (got = fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        text.append(chunk, got);
    const int status = pclose(pipe);
    if (output) *output = text;
    // -1 when popen fails or cvs did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

CvsSandbox::CvsSandbox(const std::string& folder)
    : top(folder), repo(folder + "/repo"), repo2(folder + "/repo2"), wc(folder + "/wc") {
    WriteFile(top + "/import/a.c", "int a;\n");
    WriteFile(top + "/import/lib/b.c", "int b;\n");
    WriteFile(top + "/import/lib/deep/c.c", "int c;\n");
    WriteFile(top + "/import2/o.c", "int o;\n");
    // && stops at the first failing command; ok is true only when all six succeed. The second
    // checkout runs inside wc, which nests other there.
    ok = Cvs(top, {"-Q", "-d", repo, "init"}) == 0 && Cvs(top, {"-Q", "-d", repo2, "init"}) == 0 &&
         Cvs(top + "/import", {"-Q", "-d", repo, "import", "-m", "start", "mod", "v", "s"}) == 0 &&
         Cvs(top + "/import2", {"-Q", "-d", repo2, "import", "-m", "start", "other", "v", "s"}) ==
             0 &&
         Cvs(top, {"-Q", "-d", repo, "checkout", "-d", "wc", "mod"}) == 0 &&
         Cvs(wc, {"-Q", "-d", repo2, "checkout", "other"}) == 0;
    // The import folders are removed whether or not the setup succeeded.
    RemoveTree(top + "/import");
    RemoveTree(top + "/import2");
}

void MakeRepositoryFilesAbsolute(const std::string& folder) {
    for (const std::string& checkout : CheckoutFolders(folder)) {
        const std::string file = checkout + "/CVS/Repository";
        const std::string content = ReadFile(file);
        std::string root = ReadFile(checkout + "/CVS/Root");
        // Skipped: empty or already absolute content, and roots that are not local paths, such as
        // :pserver: roots. Example: content "mod/lib" with Root "/t/repo" becomes
        // "/t/repo/mod/lib"; the content keeps its own line end.
        if (content.empty() || content[0] == '/' || root.empty() || root[0] != '/') continue;
        if (root.back() == '\n') root.pop_back();
        WriteFile(file, root + "/" + content);
    }
}

std::vector<std::string> CheckoutFolders(const std::string& folder) {
    std::vector<std::string> found;
    if (fs::is_directory(folder + "/CVS")) found.push_back(folder);
    // The CVS folders themselves and symlinked folders are not counted. Sorting puts each parent
    // before its children.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_directory() && !entry.is_symlink() && entry.path().filename() != "CVS" &&
            fs::is_directory(entry.path() / "CVS"))
            found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// ---------------------------------------------------------------------------------------------
// The pserver

Pserver::Pserver(const std::string& repository) : m_repository(repository) {
    // The server runs as nobody: the repository, and the folders on the way to it, must be
    // open to it.
    WriteFile(repository + "/CVSROOT/passwd", "anon::nobody\n");
    // X adds execute only to folders and to files that are already executable, so the folders can
    // be entered without making every file runnable.
    if (std::system(("chmod -R a+rwX " + Quoted(repository)).c_str()) != 0) {
        m_failure = "cannot open the repository to nobody";
        return;
    }
    // Each ancestor up to, but not including, the filesystem root gets search permission for
    // others; errors are ignored.
    for (fs::path up = fs::path(repository).parent_path(); up != up.root_path();
         up = up.parent_path()) {
        std::error_code error;
        fs::permissions(up, fs::perms::others_exec, fs::perm_options::add, error);
    }
    // The zeroed port makes the kernel pick a free one, which getsockname reads back.
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(m_listener, 8) != 0 ||
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        m_failure = "cannot listen on the loopback address";
        return;
    }
    // m_port is set before the thread starts.
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

Pserver::~Pserver() {
    // shutdown makes the blocked accept4 fail, so Serve returns. The join comes before close so
    // the descriptor is not closed while still in use. m_children is read only after the join.
    if (m_listener >= 0) shutdown(m_listener, SHUT_RDWR);
    if (m_thread.joinable()) m_thread.join();
    if (m_listener >= 0) close(m_listener);
    for (pid_t child : m_children) {
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
    }
}

std::string Pserver::Root() const {
    return ":pserver:anon@127.0.0.1:" + std::to_string(m_port) + m_repository;
}

void Pserver::Serve() {
    // --allow-root limits the server to this one repository.
    const std::string allow = "--allow-root=" + m_repository;
    for (;;) {
        const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) return;  // shut down
        const pid_t child = fork();
        if (child == 0) {
            // The connection becomes cvs's standard input and output, where it speaks the
            // protocol. dup2 does not copy the close-on-exec flag, so these survive the exec while
            // the original descriptor does not. Standard error is discarded.
            dup2(connection, 0);
            dup2(connection, 1);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, 2);
            execlp("cvs", "cvs", "-f", allow.c_str(), "pserver", static_cast<char*>(nullptr));
            // 127 when cvs cannot be started.
            _exit(127);
        }
        // The parent closes its copy of the connection. A failed fork is not recorded.
        close(connection);
        if (child > 0) m_children.push_back(child);
    }
}

}  // namespace zendra::test
