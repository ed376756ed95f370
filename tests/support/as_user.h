// Runs test code as an unprivileged user, for the cases that need a permission to be refused:
// root passes every permission check.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace zendra::test {

// The user and group that the unprivileged runs take: nobody and nogroup.
inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNoGroup = 65534;

// Whether this process can take another user's identity (it runs as root).
bool CanSwitchUser();

// Runs work in a child process as kNobody with no supplementary group, and returns what it
// returned; "child failed" when the child did not end normally.
std::string RunAsNobody(const std::function<std::string()>& work);

// Whether kNobody can reach path (enter every folder on the way) and, with execute, run it.
bool NobodyCanReach(const std::string& path, bool execute = false);

// The path by which kNobody can run program: program itself where kNobody can reach it; else a
// copy in a folder of this process's under the system's temporary folder, which everyone may
// enter, removed when the process ends (a build tree can lie where only its owner may go, in
// root's home or a private temporary folder). Empty, with the reason in why, when neither can
// be had. A program that needs files beside it is not for this.
std::string ProgramForNobody(const std::string& program, std::string* why = nullptr);

}  // namespace zendra::test
