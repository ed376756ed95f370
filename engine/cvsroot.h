// The CVSROOT: how cvs 1.12 reads the repository address that a change of root writes.
//
// The forms taken, where [...] is optional and method names and option names are compared
// ignoring case:
//   :method[;option=value...]:[[user][:password]@]host[:[port]]/path
//       the remote methods pserver, gserver, kserver, ext, extssh and server; only pserver
//       takes a password, and ext and server take no port
//   [user@]host:/path            cvs's implied remote form (as ext)
//   :local:/path, :fork:/path    a repository on this machine, by an absolute path
//   /path                        the same, without a method
//   C:\path, C:/path             on Windows, a path with a drive, with or without :local:
//                                (there "c:/path" is a drive, never the one-letter host "c")
// The options are proxy and proxyport (pserver and gserver), CVS_RSH, CVS_SERVER and Redirect.
// A host is a name of letters, digits and hyphens in dot-separated labels of at most 63
// characters, none beginning or ending with a hyphen; a port a number from 1 to 65535.
//
// Anything else is refused, as cvs refuses it: "foo bar" (not absolute), an unknown method, a
// port that is not a number, a remote method without a host or a path. A relative path with a
// slash in it, such as "foo/bar", is refused too, although cvs would take it as the host "foo":
// the implied remote form needs its colon.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zendra {

// A CVSROOT as cvs 1.12 reads it.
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
    kUnknownMethod,       // a method cvs does not know
    kBadOption,           // an option unknown, without "=value", with a wrong value, or one the
                          // method does not take
    kNoPath,              // no repository path
    kRelativePath,        // a path that is not absolute, where no host may stand
    kBadPort,             // a port that is not a number from 1 to 65535
    kPortNotAllowed,      // a port for a method that takes none
    kPasswordNotAllowed,  // a password for a method other than pserver
    kMissingHost,         // a remote method, or a user, without a host
    kBadHost,             // a host that is not a host name
};

// Parses text as a CVSROOT; std::nullopt with *problem set (when problem is given) when cvs would
// refuse it. On success *problem is kNone.
std::optional<CvsRoot> ParseCvsRoot(std::string_view text, CvsRootProblem* problem = nullptr);

}  // namespace zendra
