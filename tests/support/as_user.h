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

}  // namespace zendra::test
