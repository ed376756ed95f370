// Real CVS repositories and checkouts made by Debian's cvs client, for the tests of a change of
// root: what cvs makes of a working copy afterwards is the measure of a relocation.
#pragma once

#include <string>
#include <thread>
#include <vector>

namespace zendra::test {

// Whether the cvs client is installed.
bool HaveCvs();

// Runs cvs with these arguments (each quoted for the shell) in folder, with HOME set to home when
// it is given; returns its exit status and, in output, what it wrote to either stream.
int Cvs(const std::string& folder, const std::vector<std::string>& args,
        std::string* output = nullptr, const std::string& home = std::string());

// Under top: the repository repo (module mod: a.c, lib/b.c, lib/deep/c.c) and the repository
// repo2 (module other: o.c); the checkout wc of mod, with the checkout of other nested in it as
// wc/other; nothing else.
struct CvsSandbox {
    explicit CvsSandbox(const std::string& top);
    // True when everything above was made.
    bool ok = false;
    std::string top, repo, repo2, wc;
};

// Gives every CVS/Repository file below folder whose content is relative the absolute form that
// cvs before 1.10 wrote: the repository's path (its Root, a local path), "/", then the relative
// content.
void MakeRepositoryFilesAbsolute(const std::string& folder);

// The folders below folder (itself included) that hold a CVS folder, sorted.
std::vector<std::string> CheckoutFolders(const std::string& folder);

// A cvs pserver on the loopback address: a listener on a free port that serves each connection
// with `cvs pserver`, for the repository it is given. The repository's CVSROOT/passwd maps the
// user "anon", with any password, to the unprivileged user nobody, who is given the repository.
class Pserver {
public:
    explicit Pserver(const std::string& repository);
    ~Pserver();
    Pserver(const Pserver&) = delete;
    Pserver& operator=(const Pserver&) = delete;

    // Why the server could not start; empty when it listens.
    const std::string& failure() const { return m_failure; }
    int port() const { return m_port; }
    // ":pserver:anon@127.0.0.1:PORT/path"
    std::string Root() const;

private:
    void Serve();

    std::string m_repository;
    std::string m_failure;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    std::vector<int> m_children;
};

}  // namespace zendra::test
