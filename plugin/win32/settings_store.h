// The CVS provider's settings on Windows: their defaults, their checks on this system's file
// system, and their place in the current user's registry,
// HKEY_CURRENT_USER\Software\Zendra\ZendraVAVUVI\cvs (program and root as strings, compression as
// a number, readOnlyCheckout as "true" or "false").
#pragma once

#include <optional>
#include <string>

#include "settings_rules.h"

namespace zendra::scc {

inline constexpr const char* kRegistryKey = "Software\\Zendra\\ZendraVAVUVI\\cvs";
// A full path of the cvs program, to show what one looks like.
inline constexpr const char* kExampleCvsProgram = "C:\\Program Files\\CVS\\cvs.exe";

// Texts are bytes in the system's ANSI code page.
struct WinSettings {
    std::string cvsProgram;  // full path of cvs.exe
    std::string cvsRoot;     // default repository; empty means none
    int compression = kDefaultCompression;
    bool readOnlyCheckout = false;

    bool operator==(const WinSettings&) const = default;
};

// cvs.exe found on the PATH (else none), and CVSROOT from the environment when it is a root.
WinSettings DefaultWinSettings();

// What is wrong with the program's path, or nothing: a full path (with a drive, or a share) of
// an existing file that Windows runs as a program (.exe or .com).
std::optional<std::string> CheckWinProgram(const std::string& path);

// The stored settings; a value missing, of another type or failing its check gives its default.
WinSettings LoadWinSettings();

// Writes every value; false when the registry refused one.
bool SaveWinSettings(const WinSettings& settings);

}  // namespace zendra::scc
