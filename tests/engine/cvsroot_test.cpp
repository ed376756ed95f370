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
        {":pserver:h:/r\tx", P::kControlCharacter},
        {"/r\x1B[31m", P::kControlCharacter},
        {":ssh:h:/r\x7F", P::kControlCharacter},
        {":pserver", P::kBadSyntax},
        {":", P::kBadSyntax},
        {"::/r", P::kUnknownMethod},
        {":pserve:h:/r", P::kUnknownMethod},
        {":extssh2:h:/r", P::kUnknownMethod},
        {":pserver;proxy:h:/r", P::kBadOption},
        {":pserver;=x:h:/r", P::kBadOption},
        {":kserver;proxy=p:h:/r", P::kBadOption},  // CVSNT knows no kserver
        {":ssh;x-y=1:h:/r", P::kBadOption},        // a keyword's name: letters, digits, '_'
        {":pserver;proxy:h:/r", P::kBadOption},
        {":ssh:h", P::kNoPath},
        {":sspi:h:r", P::kNoPath},
        {":sserver:h:x/r", P::kBadPort},
        {":ssh:u@:/r", P::kMissingHost},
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
        {":pserver:u@h:x/r", P::kBadPort},
        {":pserver:u@h:0/r", P::kBadPort},
        {":pserver:u@h:-1/r", P::kBadPort},
        {":pserver:u@h:+5/r", P::kBadPort},
        {":pserver:u@h:65536/r", P::kBadPort},
        {":pserver:u@h:99999999999999999999/r", P::kBadPort},
        {":pserver:[::1]:/r", P::kBadPort},
        {":extssh:u:p@h:/r", P::kPasswordNotAllowed},  // CVSNT knows no extssh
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
        EXPECT_FALSE(ParseCvsRootAs(CvsClient::kCvs112, c.text)) << c.text;
        EXPECT_FALSE(ParseCvsRootAs(CvsClient::kCvsnt, c.text)) << c.text;
    }
}

// Roots that one client reads and the other does not, from both clients' manuals: each is
// taken, and the platform's client, where it is the one that cannot read it, is named in a note.
struct OneClient {
    std::string text;
    CvsClient reader;
    CvsRootProblem other;  // why the other client refuses it
};
std::vector<OneClient> OneClientRoots() {
    using P = CvsRootProblem;
    const CvsClient nt = CvsClient::kCvsnt, cvs = CvsClient::kCvs112;
    // Where cvs 1.12 reads drives (on Windows), a path with a drive is read by both.
    const P drive = kDrivePaths ? P::kNone : P::kRelativePath;
    return {
        // CVSNT's methods, its ports for every method and its ':' before the path.
        {":ssh:user@127.0.0.1:/cvs", nt, P::kUnknownMethod},
        {":sspi:127.0.0.1:/cvs", nt, P::kUnknownMethod},
        {":sserver:127.0.0.1:/cvs", nt, P::kUnknownMethod},
        {":SSH:user@127.0.0.1:22:/cvs", nt, P::kUnknownMethod},
        {":ssh:.@127.0.0.1:/cvs", nt, P::kUnknownMethod},  // "." is the login name
        {":sserver;x_1=y:u:pw@127.0.0.1:2402/cvs", nt, P::kUnknownMethod},
        {":pserver:u@127.0.0.1:2401:/cvs", nt, P::kBadPort},
        {":pserver:u@127.0.0.1::/cvs", nt, P::kBadPort},
        {":ext:u@127.0.0.1:22/cvs", nt, P::kPortNotAllowed},
        {":server:127.0.0.1:514/cvs", nt, P::kPortNotAllowed},
        {"127.0.0.1:22/cvs", nt, P::kPortNotAllowed},
        {":ext:u:pw@127.0.0.1:/cvs", nt, P::kPasswordNotAllowed},
        {":gserver:u:pw@127.0.0.1:/cvs", nt, P::kPasswordNotAllowed},
        {":pserver;proxyport=8080:127.0.0.1:/cvs", nt, P::kBadOption},  // a keyword of CVSNT
        // A tree on a share used from Windows.
        {":local:C:/cvs", nt, drive},
        {":local:C:\\cvs", nt, drive},
        {"C:\\cvs", nt, drive},
        {"D:\\", nt, drive},
        // cvs 1.12's own methods.
        {":kserver:u@127.0.0.1:/cvs", cvs, P::kUnknownMethod},
        {":extssh:u@127.0.0.1:22/cvs", cvs, P::kUnknownMethod},
    };
}

TEST(CvsRoot, TakesWhatEitherClientReadsAndNotesWhereThePlatformsClientCannot) {
    for (const OneClient& c : OneClientRoots()) {
        const CvsClient other =
            c.reader == CvsClient::kCvsnt ? CvsClient::kCvs112 : CvsClient::kCvsnt;
        CvsRootProblem problem = CvsRootProblem::kEmpty;
        EXPECT_TRUE(ParseCvsRootAs(c.reader, c.text, &problem))
            << c.text << ": " << texts::CvsRootProblemText(problem);
        ParseCvsRootAs(other, c.text, &problem);
        EXPECT_EQ(problem, c.other) << c.text;
        ASSERT_TRUE(ParseCvsRoot(c.text, &problem)) << c.text;
        EXPECT_EQ(problem, CvsRootProblem::kNone);

        const std::optional<CvsRootNote> note = CvsRootNoteFor(c.text);
        const bool noted = other == kPlatformClient && c.other != CvsRootProblem::kNone;
        ASSERT_EQ(note.has_value(), noted) << c.text;
        if (!noted) continue;
        EXPECT_EQ(note->client, kPlatformClient);
        EXPECT_EQ(note->problem, c.other) << c.text;
        const std::string text = texts::CvsRootNoteText(c.text);
        EXPECT_TRUE(text.starts_with(texts::CvsClientName(kPlatformClient))) << text;
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    }
    // The words of a note, and what the platform's client reads in the place of a method.
    if (kPlatformClient == CvsClient::kCvs112) {
        EXPECT_EQ(texts::CvsRootNoteText(":ssh:user@host:/cvs"),
                  "cvs 1.12 does not know the method ssh (it reads :ext: with CVS_RSH=ssh)");
        EXPECT_EQ(texts::CvsRootNoteText(":SSPI:host:/cvs"),
                  "cvs 1.12 does not know the method sspi");
        EXPECT_EQ(texts::CvsRootNoteText(":local:C:/cvs"),
                  "cvs 1.12 cannot read it: the repository path is not absolute");
    } else {
        EXPECT_EQ(texts::CvsRootNoteText(":extssh:user@host:/cvs"),
                  "CVSNT does not know the method extssh (it reads :ssh:)");
    }
    EXPECT_EQ(texts::CvsRootNoteText(":pserver:anon@host:/cvs"), "");
    EXPECT_EQ(texts::CvsRootNoteText(":nosuch:host:/cvs"), "");  // refused, not noted
    // A refused root whose method only the other client knows says what is wrong with it there.
    const std::string lacking =
        kPlatformClient == CvsClient::kCvs112 ? ":ssh:host" : ":extssh:host";
    const std::optional<CvsRootNote> unknown = UnknownMethodNoteFor(lacking);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->problem, CvsRootProblem::kUnknownMethod);
    EXPECT_EQ(unknown->method, kPlatformClient == CvsClient::kCvs112 ? "ssh" : "extssh");
    EXPECT_FALSE(UnknownMethodNoteFor(":nosuch:host"));
    EXPECT_FALSE(UnknownMethodNoteFor(":pserver:host"));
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
        // cvs would read "foo/bar" as the host "foo"; a control character is refused here only.
        if (c.problem == CvsRootProblem::kLineBreak ||
            c.problem == CvsRootProblem::kControlCharacter || c.text == "foo/bar")
            continue;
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

// Debian's cvs parses a root for `cvs -d ROOT logout` without connecting (logout only ever
// forgets a password): its refusals are compared with the parser's reading as cvs 1.12, for
// every root of the tables, hosts on 127.0.0.1, HOME in a temporary folder, and in a network
// namespace of its own, so that nothing leaves the machine whatever cvs tried.
TEST(CvsRoot, DebiansCvsLogoutRefusesWhatTheParserReadsAsCvs112Refusing) {
    const std::string cvs = test::Sh("command -v cvs");
    if (cvs.empty() || cvs.ends_with("<failed>")) GTEST_SKIP() << "no cvs client";
    if (test::Sh("unshare -n true 2>&1") != "")
        GTEST_SKIP() << "no network namespace can be made here (unshare -n)";
    test::TempDir home;
    test::ProgramOptions options;
    options.workDir = home.path();
    options.environment = std::vector<std::string>{"HOME=" + home.path(), "PATH=/usr/bin:/bin"};
    // What cvs 1.12 says of a root it cannot parse.
    const std::string refusals[] = {"Bad CVSROOT",       "CVSROOT must be", "CVSROOT may only",
                                    "is only valid for", "Unknown method",  "Missing"};
    auto refuses = [&](const std::string& root, std::string& said) {
        said = test::RunProgram({"/usr/bin/unshare", "-n", cvs.substr(0, cvs.find('\n')), "-f",
                                 "-d", root, "logout"},
                                options)
                   .err;
        for (const std::string& refusal : refusals) {
            if (said.find(refusal) != std::string::npos) return true;
        }
        return false;
    };
    std::vector<std::string> roots;
    for (const OneClient& c : OneClientRoots())
        roots.push_back(c.text);
    for (const Refused& c : RefusedRoots()) {
        // A line break is no fault to cvs -d; cvs 1.12 reads "foo/bar" as the host "foo".
        if (c.problem != CvsRootProblem::kLineBreak &&
            c.problem != CvsRootProblem::kControlCharacter && c.text != "foo/bar")
            roots.push_back(c.text);
    }
    for (const Accepted& c : kAccepted)
        roots.push_back(c.text);
    for (const std::string& root : roots) {
        std::string said;
        const bool parsed = ParseCvsRootAs(CvsClient::kCvs112, root).has_value();
        EXPECT_EQ(refuses(root, said), !parsed) << root << ": " << said;
    }
}
#endif

TEST(CvsRoot, TakesDrivePathsOnEveryPlatformAsCvsntReadsThem) {
    struct Case {
        std::string text, method, path;
    } cases[] = {
        {"C:\\cvs", "", "C:\\cvs"},
        {"C:/cvs/", "", "C:/cvs"},
        {"c:\\cvs\\repo\\", "", "c:\\cvs\\repo"},
        {":local:C:\\cvs", "local", "C:\\cvs"},
        {":local:C:/cvs", "local", "C:/cvs"},
        {":fork:D:/cvs", "fork", "D:/cvs"},
        {"C:\\", "", "C:\\"},
        {"\\cvs", "", "\\cvs"},
    };
    for (const Case& c : cases) {
        const std::optional<CvsRoot> nt = ParseCvsRootAs(CvsClient::kCvsnt, c.text);
        ASSERT_TRUE(nt) << c.text;
        EXPECT_EQ(nt->method, c.method) << c.text;
        EXPECT_EQ(nt->host, "") << c.text;
        EXPECT_EQ(nt->path, c.path) << c.text;
        const std::optional<CvsRoot> root = ParseCvsRoot(c.text);
        ASSERT_TRUE(root) << c.text;
        // Where cvs 1.12 has no drives, it reads "C:/cvs" as the one-letter host "C", and that
        // reading, the platform client's, is the one given.
        if (!kDrivePaths && c.text.starts_with("C:/")) {
            EXPECT_EQ(root->host, "C") << c.text;
            EXPECT_EQ(root->path, "/cvs") << c.text;
        } else {
            EXPECT_EQ(root->path, c.path) << c.text;
        }
    }
    EXPECT_FALSE(ParseCvsRoot("C:cvs"));
    EXPECT_FALSE(ParseCvsRoot(":local:C:"));
}

TEST(CvsRoot, ShowsTheFormsOnePerLine) {
    const std::string_view forms = texts::CvsRootForms();
    EXPECT_TRUE(forms.ends_with('\n'));
    for (const std::string_view form :
         {":method[;option=value...]:[[user][:password]@]host[:[port]][:]/path",
          "[user@]host:/path", ":local:/path or :fork:/path", "/path"}) {
        EXPECT_NE(forms.find("  " + std::string(form) + "\n"), std::string_view::npos) << form;
    }
    EXPECT_NE(forms.find("C:\\path"), std::string_view::npos);
    // No line a message box would have to break.
    for (std::string_view rest = forms; !rest.empty();) {
        const size_t end = rest.find('\n');
        EXPECT_LE(rest.substr(0, end).size(), 72u) << rest.substr(0, end);
        rest.remove_prefix(end + 1);
    }
}

}  // namespace
}  // namespace zendra
