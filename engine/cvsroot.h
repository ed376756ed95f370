// The CVSROOT: how the two clients that working copies are used with read the repository
// address that a change of root writes. Debian's cvs 1.12 is the client of Linux; CVSNT, the
// client of Windows. A root is taken when either reads it; where the platform's own client does
// not, the front ends say so (CvsRootNoteFor) without refusing it.
//
// The forms, where [...] is optional and method and option names are compared ignoring case:
//   :method[;option=value...]:[[user][:password]@]host[:[port]][:]/path
//       cvs 1.12: the remote methods pserver, gserver, kserver, ext, extssh and server; only
//       pserver takes a password; ext and server take no port; no ':' after the port; the
//       options proxy and proxyport (pserver and gserver), CVS_RSH, CVS_SERVER and Redirect.
//       CVSNT: the remote methods pserver, gserver, ext, server, ssh, sspi and sserver; each
//       takes a password and a port, and a ':' between the port (or the host) and the path;
//       its keywords are name=value, a name of letters, digits and '_'. A user "." stands for
//       the login name.
//   [user@]host:/path            the implied remote form (as ext)
//   :local:/path, :fork:/path    a repository on this machine, by an absolute path
//   /path                        the same, without a method
//   C:\path, C:/path             a path with a drive, with or without :local: or :fork: (CVSNT
//                                everywhere; cvs 1.12 on Windows only). Where cvs 1.12 reads
//                                "C:/path" as the one-letter host "C" (on Linux), that reading
//                                is the one given.
// A host is a name of letters, digits and hyphens in dot-separated labels of at most 63
// characters, none beginning or ending with a hyphen; a port a number from 1 to 65535.
//
// Anything else is refused, as both clients refuse it: "foo bar" (not absolute), a method
// neither knows, a port that is not a number, a remote method without a host or a path, a line
// break or NUL byte. A relative path with a slash in it, such as "foo/bar", is refused too,
// although cvs 1.12 would take it as the host "foo": the implied remote form needs its colon.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zendra {

// A CVSROOT as a client reads it.
struct CvsRoot {
    // The method as named between the first two colons, in lower case ("pserver", "ext",
    // "local", ...). Empty when the root names none: then a root with a host is in the implied
    // remote form (cvs takes it as ext), one without a host is a path on this machine.
    std::string method;
    // As written. A password or user left empty reads as none; the port is digits, or empty.
    std::string user, password, host, port;
    // The repository's path, as cvs uses it: without trailing separators nor a trailing "/.".
    // Never empty.
    std::string path;
};

// Why a text is not a CVSROOT.
enum class CvsRootProblem {
    kNone,
    kEmpty,               // nothing at all
    kLineBreak,           // a line feed, carriage return or NUL byte in it
    kBadSyntax,           // a leading ':' with no ':' closing the method
    kUnknownMethod,       // a method the client does not know
    kBadOption,           // an option unknown, without "=value", with a wrong value, or one the
                          // method does not take
    kNoPath,              // no repository path
    kRelativePath,        // a path that is not absolute, where no host may stand
    kBadPort,             // a port that is not a number from 1 to 65535
    kPortNotAllowed,      // a port for a method that takes none
    kPasswordNotAllowed,  // a password for a method other than pserver
    kMissingHost,         // a remote method, or a user, without a host
    kBadHost,             // a host that is not a host name
    kControlCharacter,    // a control character (a tab, an escape...) in it
};

// The clients that read a CVSROOT, and the one a platform's users have.
enum class CvsClient { kCvs112, kCvsnt };
#ifdef _WIN32
inline constexpr CvsClient kPlatformClient = CvsClient::kCvsnt;
#else
inline constexpr CvsClient kPlatformClient = CvsClient::kCvs112;
#endif

// Parses text as client reads it; std::nullopt with *problem set (when problem is given) when
// it would refuse it. On success *problem is kNone.
std::optional<CvsRoot> ParseCvsRootAs(CvsClient client, std::string_view text,
                                      CvsRootProblem* problem = nullptr);

// Parses text as a CVSROOT that cvs 1.12 or CVSNT reads: as the platform's client reads it when
// it does, else as the other does. Refused only when neither reads it; *problem is then the
// platform client's reason, or the other's when the platform's client does not know the method.
std::optional<CvsRoot> ParseCvsRoot(std::string_view text, CvsRootProblem* problem = nullptr);

// Why the platform's client cannot read a root taken by ParseCvsRoot.
struct CvsRootNote {
    CvsClient client = kPlatformClient;
    CvsRootProblem problem = CvsRootProblem::kNone;
    std::string method;  // the method as written, in lower case (for kUnknownMethod)
};
// The note for text: nothing when the platform's client reads it, or when no client does (then
// it is refused, or, for a root only matched, noted as no CVSROOT at all).
std::optional<CvsRootNote> CvsRootNoteFor(std::string_view text);
// For a root that neither client reads: that the platform's client does not know its method,
// when the other client does (":ssh:" with no path, on Linux); else nothing.
std::optional<CvsRootNote> UnknownMethodNoteFor(std::string_view text);

}  // namespace zendra
