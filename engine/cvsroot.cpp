// The CVSROOT, read as cvs 1.12 reads it, with the checks of the cvs that Debian ships.
#include "cvsroot.h"

#include <algorithm>
#include <array>

#include "disk.h"
#include "no_case.h"

namespace zendra {
namespace {

// What a method allows beside its host and path.
struct Method {
    std::string_view name;
    bool remote;    // takes [[user][:password]@]host[:[port]] before its path
    bool port;      // takes a port
    bool password;  // takes a password
    bool proxy;     // takes the options proxy and proxyport
};

constexpr std::array<Method, 8> kMethods{{
    {"pserver", true, true, true, true},
    {"gserver", true, true, false, true},
    {"kserver", true, true, false, false},
    {"extssh", true, true, false, false},
    {"ext", true, false, false, false},
    {"server", true, false, false, false},
    {"local", false, false, false, false},
    {"fork", false, false, false, false},
}};

// The implied remote form is read as this method.
constexpr const Method& kImpliedMethod = kMethods[4];

// The options cvs knows after a method, whatever the method.
constexpr std::array<std::string_view, 5> kOptions{"proxy", "proxyport", "CVS_RSH", "CVS_SERVER",
                                                   "Redirect"};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// How many bytes of path make its absolute beginning ("/", or "C:/" on Windows); 0 when it is
// not absolute.
size_t AbsolutePrefix(std::string_view path) {
    if (StartsWithDrive(path)) return 3;
    return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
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
std::string CleanPath(std::string_view path) {
    const size_t keep = std::max<size_t>(AbsolutePrefix(path), 1);
    while (path.size() > keep && IsSeparator(path.back()))
        path.remove_suffix(1);
    if (path.size() >= 2 && path.back() == '.' && IsSeparator(path[path.size() - 2]))
        path.remove_suffix(2);
    return std::string(path);
}

std::optional<CvsRoot> Refuse(CvsRootProblem* problem, CvsRootProblem why) {
    if (problem) *problem = why;
    return std::nullopt;
}

// The options after the method, "name=value" separated by ';' (empty ones skipped, as cvs does).
CvsRootProblem CheckOptions(std::string_view options, const Method& method) {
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
CvsRootProblem ReadRemote(std::string_view text, const Method& method, CvsRoot& root) {
    const size_t slash = text.find('/');
    if (slash == std::string_view::npos) return CvsRootProblem::kNoPath;
    std::string_view address = text.substr(0, slash);

    if (const size_t at = address.find('@'); at != std::string_view::npos) {
        std::string_view login = address.substr(0, at);
        if (const size_t colon = login.find(':'); colon != std::string_view::npos) {
            if (!method.password) return CvsRootProblem::kPasswordNotAllowed;
            root.password = login.substr(colon + 1);
            login = login.substr(0, colon);
        }
        root.user = login;
        address = address.substr(at + 1);
    }
    if (const size_t colon = address.find(':'); colon != std::string_view::npos) {
        const std::string_view port = address.substr(colon + 1);
        if (!port.empty() && !IsPort(port)) return CvsRootProblem::kBadPort;
        if (!port.empty() && !method.port) return CvsRootProblem::kPortNotAllowed;
        root.port = port;
        address = address.substr(0, colon);
    }
    if (address.empty()) return CvsRootProblem::kMissingHost;
    if (!IsHostName(address)) return CvsRootProblem::kBadHost;
    root.host = address;

    root.path = CleanPath(text.substr(slash));
    if (root.path.empty()) return CvsRootProblem::kNoPath;
    return CvsRootProblem::kNone;
}

// An absolute path on this machine.
CvsRootProblem ReadLocal(std::string_view text, CvsRoot& root) {
    root.path = CleanPath(text);
    if (root.path.empty()) return CvsRootProblem::kNoPath;
    if (AbsolutePrefix(root.path) == 0) return CvsRootProblem::kRelativePath;
    return CvsRootProblem::kNone;
}

}  // namespace

std::optional<CvsRoot> ParseCvsRoot(std::string_view text, CvsRootProblem* problem) {
    if (problem) *problem = CvsRootProblem::kNone;
    if (text.empty()) return Refuse(problem, CvsRootProblem::kEmpty);
    // A Root file holds the root on its first line: a line end would cut it there.
    if (text.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos)
        return Refuse(problem, CvsRootProblem::kLineBreak);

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
            if (EqualNoCase(name, each.name)) method = &each;
        }
        if (!method) return Refuse(problem, CvsRootProblem::kUnknownMethod);
        root.method = method->name;
        if (semicolon != std::string_view::npos) {
            why = CheckOptions(head.substr(semicolon + 1), *method);
            if (why != CvsRootProblem::kNone) return Refuse(problem, why);
        }
        const std::string_view rest = text.substr(close + 1);
        why = method->remote ? ReadRemote(rest, *method, root) : ReadLocal(rest, root);
    } else if (AbsolutePrefix(text) != 0) {
        why = ReadLocal(text, root);
    } else {
        // [user@]host:/path: a colon before the first slash. Without it the text is a relative
        // path, which cvs would take as a host followed by a path.
        const size_t slash = text.find('/');
        if (slash == std::string_view::npos ||
            text.substr(0, slash).find(':') == std::string_view::npos) {
            return Refuse(problem, CvsRootProblem::kRelativePath);
        }
        why = ReadRemote(text, kImpliedMethod, root);
    }
    if (why != CvsRootProblem::kNone) return Refuse(problem, why);
    return root;
}

}  // namespace zendra
