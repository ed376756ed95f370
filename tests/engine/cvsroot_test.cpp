// The CVSROOT as cvs 1.12 reads it: which texts are roots, and what they are made of.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cvsroot.h"
#include "cvsroot_texts.h"
#include "disk.h"
#include "test.h"

namespace zendra {
namespace {

// Roots cvs takes, with their parts.
struct Accepted {
    std::string text, method, user, password, host, port, path;
};
const Accepted kAccepted[] = {
    // Remote methods, with and without user, password and port.
    {":pserver:anon@cvs.example.org:/cvsroot", "pserver", "anon", "", "cvs.example.org", "",
     "/cvsroot"},
    {":pserver:anon:secret@h:2401/srv/cvs", "pserver", "anon", "secret", "h", "2401", "/srv/cvs"},
    {":pserver:u:p:x@h:/r", "pserver", "u", "p:x", "h", "", "/r"},  // the first ':' splits
    {":pserver::pw@h:/r", "pserver", "", "pw", "h", "", "/r"},
    {":pserver:@h:/r", "pserver", "", "", "h", "", "/r"},
    {":pserver:h:/r", "pserver", "", "", "h", "", "/r"},
    {":pserver:h/r", "pserver", "", "", "h", "", "/r"},  // the colon before the path is optional
    {":pserver:h:0022/r", "pserver", "", "", "h", "0022", "/r"},
    {":pserver:h:65535/r", "pserver", "", "", "h", "65535", "/r"},
    {":pserver:u@h:/r@x:y/z", "pserver", "u", "", "h", "", "/r@x:y/z"},  // the path as it is
    {":pserver:h:/r with blank", "pserver", "", "", "h", "", "/r with blank"},
    {":pserver:h.:/r", "pserver", "", "", "h.", "", "/r"},
    {":pserver:10.0.0.1:/r", "pserver", "", "", "10.0.0.1", "", "/r"},
    {":pserver:a-b.C0:/r", "pserver", "", "", "a-b.C0", "", "/r"},
    {":PSERVER:u@h:/r", "pserver", "u", "", "h", "", "/r"},  // methods ignore case
    {":PServer:u@h:/r", "pserver", "u", "", "h", "", "/r"},
    {":gserver:u@h:2401/r", "gserver", "u", "", "h", "2401", "/r"},
    {":kserver:u@h:/r", "kserver", "u", "", "h", "", "/r"},
    {":ext:u@h:/r", "ext", "u", "", "h", "", "/r"},
    {":ext:h/r", "ext", "", "", "h", "", "/r"},
    {":extssh:u@h:22/r", "extssh", "u", "", "h", "22", "/r"},
    {":server:h:/r", "server", "", "", "h", "", "/r"},
    // Options.
    {":pserver;proxy=px;proxyport=8080:u@h:/r", "pserver", "u", "", "h", "", "/r"},
    {":gserver;PROXY=px:u@h:/r", "gserver", "u", "", "h", "", "/r"},
    {":ext;CVS_RSH=ssh;CVS_SERVER=/usr/bin/cvs:u@h:/r", "ext", "u", "", "h", "", "/r"},
    {":pserver;Redirect=no:h:/r", "pserver", "", "", "h", "", "/r"},
    {":pserver;;cvs_rsh=x;:h:/r", "pserver", "", "", "h", "", "/r"},
    {":;pserver:h:/r", "pserver", "", "", "h", "", "/r"},
    // The path as cvs keeps it.
    {":pserver:h:/r/", "pserver", "", "", "h", "", "/r"},
    {":pserver:h:/r//.", "pserver", "", "", "h", "", "/r/"},
    {":pserver:h:/", "pserver", "", "", "h", "", "/"},
    // The implied remote form.
    {"host:/r", "", "", "", "host", "", "/r"},  // one letter would be a drive on Windows
    {"user@cvs.example.org:/srv/cvs", "", "user", "", "cvs.example.org", "", "/srv/cvs"},
    {"@h:/r", "", "", "", "h", "", "/r"},
    // Local.
    {":local:/srv/cvs", "local", "", "", "", "", "/srv/cvs"},
    {":LOCAL:/srv/cvs/", "local", "", "", "", "", "/srv/cvs"},
    {":fork:/srv/cvs", "fork", "", "", "", "", "/srv/cvs"},
    {":local;CVS_SERVER=x:/srv/cvs", "local", "", "", "", "", "/srv/cvs"},
    {"/srv/cvs", "", "", "", "", "", "/srv/cvs"},
    {"/srv/c:v@s", "", "", "", "", "", "/srv/c:v@s"},
    {"/", "", "", "", "", "", "/"},
    {"/a b", "", "", "", "", "", "/a b"},
};

TEST(CvsRoot, TakesEveryFormCvsTakesWithItsParts) {
    for (const Accepted& c : kAccepted) {
        CvsRootProblem problem = CvsRootProblem::kEmpty;
        const std::optional<CvsRoot> root = ParseCvsRoot(c.text, &problem);
        ASSERT_TRUE(root) << c.text << ": " << texts::CvsRootProblemText(problem);
        EXPECT_EQ(problem, CvsRootProblem::kNone) << c.text;
        EXPECT_EQ(root->method, c.method) << c.text;
        EXPECT_EQ(root->user, c.user) << c.text;
        EXPECT_EQ(root->password, c.password) << c.text;
        EXPECT_EQ(root->host, c.host) << c.text;
        EXPECT_EQ(root->port, c.port) << c.text;
        EXPECT_EQ(root->path, c.path) << c.text;
    }
}

// Texts cvs does not take as roots, and why.
struct Refused {
    std::string text;
    CvsRootProblem problem;
};
std::vector<Refused> RefusedRoots() {
    using P = CvsRootProblem;
    const std::string longLabel(64, 'a');
    return {
        {"", P::kEmpty},
        {":pserver:h:/r\n", P::kLineBreak},
        {":pserver:h:/r\r\n", P::kLineBreak},
        {"/r\nx", P::kLineBreak},
        {std::string("/r\0x", 4), P::kLineBreak},
        {":pserver", P::kBadSyntax},
        {":", P::kBadSyntax},
        {"::/r", P::kUnknownMethod},
        {":sspi:h:/r", P::kUnknownMethod},
        {":pserve:h:/r", P::kUnknownMethod},
        {":extssh2:h:/r", P::kUnknownMethod},
        {":pserver;foo=x:h:/r", P::kBadOption},
        {":pserver;proxy:h:/r", P::kBadOption},
        {":pserver;=x:h:/r", P::kBadOption},
        {":pserver;proxy=p_x:h:/r", P::kBadOption},
        {":pserver;proxy=:h:/r", P::kBadOption},
        {":pserver;proxyport=8080:h:/r", P::kBadOption},  // without a proxy
        {":pserver;proxy=p;proxyport=x:h:/r", P::kBadOption},
        {":gserver;proxy=p;proxyport=0:h:/r", P::kBadOption},
        {":ext;proxy=p:h:/r", P::kBadOption},
        {":kserver;proxy=p:h:/r", P::kBadOption},
        {":pserver:h", P::kNoPath},
        {":pserver:u@h:", P::kNoPath},
        {":pserver:h:r", P::kNoPath},
        {":pserver:h:/.", P::kNoPath},
        {":local:", P::kNoPath},
        {":local:/.", P::kNoPath},
        {"foo bar", P::kRelativePath},
        {"foo/bar", P::kRelativePath},  // cvs would read the host "foo"
        {"relative", P::kRelativePath},
        {"h:", P::kRelativePath},
        {"h:r", P::kRelativePath},
        {" :pserver:h:/r", P::kBadPort},  // a blank before the method: the implied form
        {":local:rel", P::kRelativePath},
        {":fork:rel", P::kRelativePath},
        {":local:host:/r", P::kRelativePath},  // no host for a local method
        {":fork:u@/r", P::kRelativePath},
        {"C:\\cvs\\repo", P::kRelativePath},  // no drives on this platform (on Windows, taken)
        {":pserver:u@h:x/r", P::kBadPort},
        {":pserver:u@h:0/r", P::kBadPort},
        {":pserver:u@h:-1/r", P::kBadPort},
        {":pserver:u@h:+5/r", P::kBadPort},
        {":pserver:u@h:65536/r", P::kBadPort},
        {":pserver:u@h:99999999999999999999/r", P::kBadPort},
        {":pserver:u@h::/r", P::kBadPort},
        {":pserver:[::1]:/r", P::kBadPort},
        {":ext:h:2401/r", P::kPortNotAllowed},
        {":server:h:2401/r", P::kPortNotAllowed},
        {"h:2401/r", P::kPortNotAllowed},
        {":ext:u:p@h:/r", P::kPasswordNotAllowed},
        {":extssh:u:p@h:/r", P::kPasswordNotAllowed},
        {":gserver:u:p@h:/r", P::kPasswordNotAllowed},
        {"u:p@h:/r", P::kPasswordNotAllowed},
        {":pserver:/r", P::kMissingHost},
        {":pserver:u@/r", P::kMissingHost},
        {":pserver::2401/r", P::kMissingHost},
        {":ext:u@:/r", P::kMissingHost},
        {"u@:/r", P::kMissingHost},
        {":pserver:u@h h:/r", P::kBadHost},
        {":pserver:u@-h:/r", P::kBadHost},
        {":pserver:u@h-:/r", P::kBadHost},
        {":pserver:u@h_x:/r", P::kBadHost},
        {":pserver:u@h..x:/r", P::kBadHost},
        {":pserver:u@.h:/r", P::kBadHost},
        {":pserver:u@h\\x:/r", P::kBadHost},
        {":pserver:u:p@x@h:/r", P::kBadHost},  // the first '@' ends the user
        {":pserver:u@caf\xC3\xA9:/r", P::kBadHost},
        {":pserver:u@" + longLabel + ":/r", P::kBadHost},
        {"foo bar:/r", P::kBadHost},
    };
}

TEST(CvsRoot, RefusesWhatCvsRefusesAndSaysWhy) {
    for (const Refused& c : RefusedRoots()) {
        if (kDrivePaths && c.text.starts_with("C:")) continue;
        CvsRootProblem problem = CvsRootProblem::kNone;
        EXPECT_FALSE(ParseCvsRoot(c.text, &problem)) << c.text;
        EXPECT_EQ(problem, c.problem) << c.text << ": " << texts::CvsRootProblemText(problem);
        EXPECT_FALSE(texts::CvsRootProblemText(problem).empty()) << c.text;
        EXPECT_FALSE(ParseCvsRoot(c.text)) << c.text;  // without a problem to set
    }
}

#ifndef _WIN32
// Debian's cvs, where it is installed, calls each refused root a bad CVSROOT, and takes each
// accepted one that it can try without the network: the local ones, and ext and the implied form
// with CVS_RSH a program that fails at once.
TEST(CvsRoot, DebiansCvsRefusesAndTakesTheSameRoots) {
    const std::string cvs = test::Sh("command -v cvs");
    if (cvs.empty() || cvs.ends_with("<failed>")) GTEST_SKIP() << "no cvs client";
    test::TempDir home;
    test::ProgramOptions options;
    options.workDir = home.path();
    options.environment =
        std::vector<std::string>{"HOME=" + home.path(), "PATH=/usr/bin:/bin", "CVS_RSH=/bin/false",
                                 "CVS_PASSFILE=" + (home / ".cvspass")};
    auto cvsSays = [&](const std::string& root) {
        return test::RunProgram({cvs.substr(0, cvs.find('\n')), "-f", "-d", root, "rls"}, options)
            .err;
    };

    for (const Refused& c : RefusedRoots()) {
        // A line break is no fault to cvs -d, only in a Root file, whose first line alone counts;
        // cvs would read "foo/bar" as the host "foo".
        if (c.problem == CvsRootProblem::kLineBreak || c.text == "foo/bar") continue;
        EXPECT_NE(cvsSays(c.text).find("Bad CVSROOT"), std::string::npos) << c.text;
    }
    for (const Accepted& c : kAccepted) {
        const bool local = c.method == "local" || c.method == "fork" || c.host.empty();
        const bool shell =
            (c.method == "ext" || c.method.empty()) && c.text.find("CVS_RSH") == std::string::npos;
        if (!local && !shell) continue;
        const std::string said = cvsSays(c.text);
        EXPECT_EQ(said.find("Bad CVSROOT"), std::string::npos) << c.text << ": " << said;
    }
}
#endif

TEST(CvsRoot, TakesDrivePathsWhereThePlatformHasDrives) {
    struct Case {
        std::string text, method, host, path;
    } cases[] = {
        {"C:\\cvs", "", "", "C:\\cvs"},
        {"C:/cvs/", "", "", "C:/cvs"},
        {"c:\\cvs\\repo\\", "", "", "c:\\cvs\\repo"},
        {":local:C:\\cvs", "local", "", "C:\\cvs"},
        {":fork:D:/cvs", "fork", "", "D:/cvs"},
        {"C:\\", "", "", "C:\\"},
        {"\\cvs", "", "", "\\cvs"},
    };
    for (const Case& c : cases) {
        const std::optional<CvsRoot> root = ParseCvsRoot(c.text);
        if (!kDrivePaths) {
            // Without drives, "C:/cvs" is cvs's implied remote form with the host "C"; the
            // others are no roots.
            if (root) {
                EXPECT_EQ(root->host, "C") << c.text;
            }
            continue;
        }
        ASSERT_TRUE(root) << c.text;
        EXPECT_EQ(root->method, c.method) << c.text;
        EXPECT_EQ(root->host, c.host) << c.text;
        EXPECT_EQ(root->path, c.path) << c.text;
    }
    const std::optional<CvsRoot> drive = ParseCvsRoot("C:/cvs");
    ASSERT_TRUE(drive);
    EXPECT_EQ(drive->host, kDrivePaths ? "" : "C");
    EXPECT_FALSE(ParseCvsRoot("C:cvs"));
    EXPECT_FALSE(ParseCvsRoot(":local:C:"));
}

TEST(CvsRoot, ShowsTheFormsOnePerLine) {
    const std::string_view forms = texts::CvsRootForms();
    EXPECT_TRUE(forms.ends_with('\n'));
    for (const std::string_view form :
         {":method[;option=value...]:[[user][:password]@]host[:[port]]/path", "[user@]host:/path",
          ":local:/path or :fork:/path", "/path"}) {
        EXPECT_NE(forms.find("  " + std::string(form) + "\n"), std::string_view::npos) << form;
    }
    EXPECT_EQ(forms.find("C:\\path") != std::string_view::npos, kDrivePaths);
}

}  // namespace
}  // namespace zendra
