// The CVSROOT, read as cvs 1.12 reads it, with the checks of the cvs that Debian ships, and as
// CVSNT reads it, after the grammar of its manual ("Remote repositories").
#include "cvsroot.h"

#include <algorithm>
#include <array>

#include "disk.h"
#include "no_case.h"

namespace zendra {
namespace {

// What a method allows beside its host and path, in each client.
struct Method {
    std::string_view name;
    bool remote;    // takes [[user][:password]@]host[:[port]] before its path
    bool cvs112;    // cvs 1.12 knows it
    bool cvsnt;     // CVSNT knows it
    bool port;      // cvs 1.12: takes a port (CVSNT: every remote method does)
    bool password;  // cvs 1.12: takes a password (CVSNT: every remote method does)
    bool proxy;     // cvs 1.12: takes the options proxy and proxyport
};

constexpr std::array<Method, 11> kMethods{{
    {"pserver", true, true, true, true, true, true},
    {"gserver", true, true, true, true, false, true},
    {"kserver", true, true, false, true, false, false},
    {"extssh", true, true, false, true, false, false},
    {"ext", true, true, true, false, false, false},
    {"server", true, true, true, false, false, false},
    {"ssh", true, false, true, false, false, false},
    {"sspi", true, false, true, false, false, false},
    {"sserver", true, false, true, false, false, false},
    {"local", false, true, true, false, false, false},
    {"fork", false, true, true, false, false, false},
}};

// The implied remote form is read as this method.
constexpr const Method& kImpliedMethod = kMethods[4];

// The options cvs 1.12 knows after a method, whatever the method.
constexpr std::array<std::string_view, 5> kOptions{"proxy", "proxyport", "CVS_RSH", "CVS_SERVER",
                                                   "Redirect"};

// How one client reads: its methods, and whether it reads drives and '\\' in paths.
struct Reading {
    CvsClient client;
    bool drives;
    bool Knows(const Method& method) const {
        return client == CvsClient::kCvsnt ? method.cvsnt : method.cvs112;
    }
    bool nt() const { return client == CvsClient::kCvsnt; }
};

constexpr Reading ReadingOf(CvsClient client) {
    // cvs 1.12 reads drives where the platform has them; CVSNT, a Windows client, everywhere.
    return {client, client == CvsClient::kCvsnt || kDrivePaths};
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsSep(char c, const Reading& reading) {
    return c == '/' || (reading.drives && c == '\\');
}

// Whether path begins with a drive and a separator, "C:\\" or "C:/", where reading takes drives.
bool HasDrive(std::string_view path, const Reading& reading) {
    return reading.drives && path.size() >= 3 && IsLetter(path[0]) && path[1] == ':' &&
           IsSep(path[2], reading);
}

// How many bytes of path make its absolute beginning ("/", or "C:/" where drives are read); 0
// when it is not absolute.
size_t AbsolutePrefix(std::string_view path, const Reading& reading) {
    if (HasDrive(path, reading)) return 3;
    return !path.empty() && IsSep(path[0], reading) ? 1 : 0;
}

// A number from 1 to 65535, in digits only (leading zeros allowed).
bool IsPort(std::string_view text) {
    if (text.empty()) return false;
    unsigned long value = 0;
    for (const char c : text) {
        if (!IsDigit(c)) return false;
        value = value * 10 + static_cast<unsigned long>(c - '0');
        if (value > 65535) return false;
    }
    return value > 0;
}

// A host name: labels of 1 to 63 letters, digits and hyphens, neither beginning nor ending with
// a hyphen, separated by single dots; a final dot is allowed.
bool IsHostName(std::string_view host) {
    if (!host.empty() && host.back() == '.') host.remove_suffix(1);
    if (host.empty()) return false;
    size_t start = 0;
    while (true) {
        const size_t dot = host.find('.', start);
        const std::string_view label = host.substr(start, dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        for (const char c : label) {
            if (!IsLetter(c) && !IsDigit(c) && c != '-') return false;
        }
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

// The path as cvs keeps it: without trailing separators (but for the absolute beginning) and
// without a trailing "/.".
std::string CleanPath(std::string_view path, const Reading& reading) {
    const size_t keep = std::max<size_t>(AbsolutePrefix(path, reading), 1);
    while (path.size() > keep && IsSep(path.back(), reading))
        path.remove_suffix(1);
    if (path.size() >= 2 && path.back() == '.' && IsSep(path[path.size() - 2], reading))
        path.remove_suffix(2);
    return std::string(path);
}

// A keyword of CVSNT: a name of letters, digits and '_'.
bool IsKeywordName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return IsLetter(c) || IsDigit(c) || c == '_';
    });
}

std::optional<CvsRoot> Refuse(CvsRootProblem* problem, CvsRootProblem why) {
    if (problem) *problem = why;
    return std::nullopt;
}

// The options after the method, "name=value" separated by ';' (empty ones skipped, as cvs does).
CvsRootProblem CheckOptions(std::string_view options, const Method& method,
                            const Reading& reading) {
    bool proxy = false;
    bool proxyPort = false;
    while (!options.empty()) {
        const size_t end = options.find(';');
        const std::string_view option = options.substr(0, end);
        options = end == std::string_view::npos ? std::string_view() : options.substr(end + 1);
        if (option.empty()) continue;

        const size_t equals = option.find('=');
        if (equals == std::string_view::npos) return CvsRootProblem::kBadOption;
        const std::string_view name = option.substr(0, equals);
        const std::string_view value = option.substr(equals + 1);
        if (reading.nt()) {
            if (!IsKeywordName(name)) return CvsRootProblem::kBadOption;
            continue;
        }
        bool known = false;
        for (const std::string_view each : kOptions)
            known = known || EqualNoCase(name, each);
        if (!known) return CvsRootProblem::kBadOption;
        if (EqualNoCase(name, "proxy")) {
            if (!IsHostName(value)) return CvsRootProblem::kBadOption;
            proxy = true;
        } else if (EqualNoCase(name, "proxyport")) {
            if (!IsPort(value)) return CvsRootProblem::kBadOption;
            proxyPort = true;
        }
    }
    if ((proxy || proxyPort) && !method.proxy) return CvsRootProblem::kBadOption;
    if (proxyPort && !proxy) return CvsRootProblem::kBadOption;
    return CvsRootProblem::kNone;
}

// [[user][:password]@]host[:[port]]/path for a remote method: the address ends at the first '/',
// the user at the first '@' of the address, the user's name at its first ':', the host at the
// first ':' after the '@'.
CvsRootProblem ReadRemote(std::string_view text, const Method& method, const Reading& reading,
                          CvsRoot& root) {
    const size_t slash = text.find('/');
    if (slash == std::string_view::npos) return CvsRootProblem::kNoPath;
    std::string_view address = text.substr(0, slash);
    // CVSNT takes a ':' before the path after a port, or after the host's own ':'.
    if (reading.nt() && address.ends_with(':')) address.remove_suffix(1);

    if (const size_t at = address.find('@'); at != std::string_view::npos) {
        std::string_view login = address.substr(0, at);
        if (const size_t colon = login.find(':'); colon != std::string_view::npos) {
            if (!method.password && !reading.nt()) return CvsRootProblem::kPasswordNotAllowed;
            root.password = login.substr(colon + 1);
            login = login.substr(0, colon);
        }
        root.user = login;
        address = address.substr(at + 1);
    }
    if (const size_t colon = address.find(':'); colon != std::string_view::npos) {
        const std::string_view port = address.substr(colon + 1);
        if (!port.empty() && !IsPort(port)) return CvsRootProblem::kBadPort;
        if (!port.empty() && !method.port && !reading.nt()) return CvsRootProblem::kPortNotAllowed;
        root.port = port;
        address = address.substr(0, colon);
    }
    if (address.empty()) return CvsRootProblem::kMissingHost;
    if (!IsHostName(address)) return CvsRootProblem::kBadHost;
    root.host = address;

    root.path = CleanPath(text.substr(slash), reading);
    if (root.path.empty()) return CvsRootProblem::kNoPath;
    return CvsRootProblem::kNone;
}

// An absolute path on this machine.
CvsRootProblem ReadLocal(std::string_view text, const Reading& reading, CvsRoot& root) {
    root.path = CleanPath(text, reading);
    if (root.path.empty()) return CvsRootProblem::kNoPath;
    if (AbsolutePrefix(root.path, reading) == 0) return CvsRootProblem::kRelativePath;
    return CvsRootProblem::kNone;
}

// The method named between the first two colons of text (which begins with ':'), without
// options and in lower case; empty when none closes it.
std::string MethodName(std::string_view text) {
    const size_t close = text.find(':', 1);
    if (text.empty() || text.front() != ':' || close == std::string_view::npos) return {};
    std::string_view head = text.substr(1, close - 1);
    while (!head.empty() && head.front() == ';')
        head.remove_prefix(1);
    std::string name(head.substr(0, head.find(';')));
    for (char& c : name)
        c = LowerAscii(c);
    return name;
}

}  // namespace

std::optional<CvsRoot> ParseCvsRootAs(CvsClient client, std::string_view text,
                                      CvsRootProblem* problem) {
    const Reading reading = ReadingOf(client);
    if (problem) *problem = CvsRootProblem::kNone;
    if (text.empty()) return Refuse(problem, CvsRootProblem::kEmpty);
    // A Root file holds the root on its first line: a line end would cut it there.
    if (text.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos)
        return Refuse(problem, CvsRootProblem::kLineBreak);
    // Nothing a user means to write into every Root file of a tree, whatever a client would do.
    if (std::any_of(text.begin(), text.end(), [](char c) {
            const auto b = static_cast<unsigned char>(c);
            return b < 0x20 || b == 0x7F;
        }))
        return Refuse(problem, CvsRootProblem::kControlCharacter);

    CvsRoot root;
    CvsRootProblem why = CvsRootProblem::kNone;
    if (text.front() == ':') {
        // :method[;option=value...]:rest. Empty parts before the method are skipped, as cvs does.
        const size_t close = text.find(':', 1);
        if (close == std::string_view::npos) return Refuse(problem, CvsRootProblem::kBadSyntax);
        std::string_view head = text.substr(1, close - 1);
        while (!head.empty() && head.front() == ';')
            head.remove_prefix(1);
        const size_t semicolon = head.find(';');
        const std::string_view name = head.substr(0, semicolon);
        const Method* method = nullptr;
        for (const Method& each : kMethods) {
            if (reading.Knows(each) && EqualNoCase(name, each.name)) method = &each;
        }
        if (!method) return Refuse(problem, CvsRootProblem::kUnknownMethod);
        root.method = method->name;
        if (semicolon != std::string_view::npos) {
            why = CheckOptions(head.substr(semicolon + 1), *method, reading);
            if (why != CvsRootProblem::kNone) return Refuse(problem, why);
        }
        const std::string_view rest = text.substr(close + 1);
        why = method->remote ? ReadRemote(rest, *method, reading, root)
                             : ReadLocal(rest, reading, root);
    } else if (AbsolutePrefix(text, reading) != 0) {
        why = ReadLocal(text, reading, root);
    } else {
        // [user@]host:/path: a colon before the first slash. Without it the text is a relative
        // path, which cvs would take as a host followed by a path.
        const size_t slash = text.find('/');
        if (slash == std::string_view::npos ||
            text.substr(0, slash).find(':') == std::string_view::npos) {
            return Refuse(problem, CvsRootProblem::kRelativePath);
        }
        why = ReadRemote(text, kImpliedMethod, reading, root);
    }
    if (why != CvsRootProblem::kNone) return Refuse(problem, why);
    return root;
}

namespace {

constexpr CvsClient kOtherClient =
    kPlatformClient == CvsClient::kCvs112 ? CvsClient::kCvsnt : CvsClient::kCvs112;

}  // namespace

std::optional<CvsRoot> ParseCvsRoot(std::string_view text, CvsRootProblem* problem) {
    CvsRootProblem own = CvsRootProblem::kNone, other = CvsRootProblem::kNone;
    if (std::optional<CvsRoot> root = ParseCvsRootAs(kPlatformClient, text, &own)) {
        if (problem) *problem = CvsRootProblem::kNone;
        return root;
    }
    std::optional<CvsRoot> root = ParseCvsRootAs(kOtherClient, text, &other);
    if (problem)
        *problem = root                                    ? CvsRootProblem::kNone
                   : own == CvsRootProblem::kUnknownMethod ? other
                                                           : own;
    return root;
}

std::optional<CvsRootNote> CvsRootNoteFor(std::string_view text) {
    CvsRootProblem own = CvsRootProblem::kNone;
    if (ParseCvsRootAs(kPlatformClient, text, &own) || !ParseCvsRootAs(kOtherClient, text))
        return std::nullopt;
    CvsRootNote note;
    note.problem = own;
    if (own == CvsRootProblem::kUnknownMethod) note.method = MethodName(text);
    return note;
}

std::optional<CvsRootNote> UnknownMethodNoteFor(std::string_view text) {
    CvsRootProblem own = CvsRootProblem::kNone, other = CvsRootProblem::kNone;
    if (ParseCvsRootAs(kPlatformClient, text, &own) || ParseCvsRootAs(kOtherClient, text, &other))
        return std::nullopt;
    if (own != CvsRootProblem::kUnknownMethod || other == CvsRootProblem::kUnknownMethod ||
        other == CvsRootProblem::kBadSyntax)
        return std::nullopt;
    CvsRootNote note;
    note.problem = own;
    note.method = MethodName(text);
    return note;
}

}  // namespace zendra
