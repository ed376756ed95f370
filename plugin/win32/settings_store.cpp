/*
 * Reads, checks and writes the CVS provider's settings in the current user's registry through the
 * ANSI registry calls. LoadWinSettings starts from DefaultWinSettings, which takes cvs.exe from
 * the PATH and CVSROOT from the environment. Each stored value then replaces its default only when
 * it is present, of the expected type and passes its check. SaveWinSettings writes all four values
 * and flushes the key, and CheckWinProgram supplies the program check that loading applies.
 */
#include "settings_store.h"

#include <windows.h>

#include <cstdlib>
#include <string_view>

#include "disk.h"
#include "no_case.h"

namespace zendra::scc {

namespace {

constexpr const char* kProgramValue = "program";
constexpr const char* kRootValue = "root";
constexpr const char* kCompressionValue = "compression";
constexpr const char* kReadOnlyValue = "readOnlyCheckout";

// A path with a drive, or a network path (\\server\share\...).
bool IsFullPath(const std::string& path) {
    // A network path needs two leading separators and at least one more character, so "\\" alone
    // (size 2) is not full.
    return StartsWithDrive(path) ||
           (path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]));
}

// A string value of the key, or nothing when it is missing or not a string.
std::optional<std::string> ReadString(HKEY key, const char* name) {
    // The first query passes no buffer, only to learn the type and the byte size, which includes
    // the terminator when the value was stored with one.
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ) {
        return std::nullopt;
    }
    std::string value(size, '\0');
    // The value can change between the two queries; if it grew, this call fails with
    // ERROR_MORE_DATA and nothing is returned, and on success size is reset to the bytes actually
    // copied.
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ) {
        return std::nullopt;
    }
    // Cut to the bytes copied, then every trailing NUL is dropped, since a stored string may end
    // with none, one or several.
    value.resize(size);
    while (!value.empty() && value.back() == '\0')
        value.pop_back();
    return value;
}

bool WriteString(HKEY key, const char* name, const std::string& value) {
    // The +1 stores the terminating NUL with the text, so "abc" is written as 4 bytes.
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          DWORD(value.size() + 1)) == ERROR_SUCCESS;
}

}  // namespace

WinSettings DefaultWinSettings() {
    WinSettings settings;
    char found[MAX_PATH];
    // On success SearchPathA returns the length without the terminator; when the path does not fit
    // it returns the size needed, at least MAX_PATH, so such a path is not taken and cvsProgram
    // stays empty.
    const DWORD length = SearchPathA(nullptr, "cvs.exe", nullptr, MAX_PATH, found, nullptr);
    if (length > 0 && length < MAX_PATH) settings.cvsProgram.assign(found, length);
    // CVSROOT is trimmed of blanks and kept only when CvsRootProblemMessage finds nothing wrong
    // with it; otherwise cvsRoot stays empty.
    if (const char* root = std::getenv("CVSROOT")) {
        const std::string trimmed(TrimBlanks(root));
        if (!CvsRootProblemMessage(trimmed)) settings.cvsRoot = trimmed;
    }
    return settings;
}

std::optional<std::string> CheckWinProgram(const std::string& path) {
    ProgramProblem problem = ProgramProblem::kNone;
    if (path.empty()) {
        problem = ProgramProblem::kEmpty;
    } else if (!IsFullPath(path)) {
        problem = ProgramProblem::kNotFullPath;
    } else {
        const DWORD attributes = GetFileAttributesA(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            problem = ProgramProblem::kMissing;
        } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            problem = ProgramProblem::kFolder;
        } else if (!EndsWithNoCase(path, ".exe") && !EndsWithNoCase(path, ".com")) {
            problem = ProgramProblem::kNotExecutable;
        }
    }
    if (problem == ProgramProblem::kNone) return std::nullopt;
    return ProgramProblemMessage(problem, path, kExampleCvsProgram);
}

WinSettings LoadWinSettings() {
    WinSettings settings = DefaultWinSettings();
    HKEY key = nullptr;
    // Without the key (nothing saved yet) every value keeps its default.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return settings;
    }
    // The program is checked against the file system at load time, so a stored path whose cvs.exe
    // has since been removed gives way to the one found on the PATH.
    if (auto program = ReadString(key, kProgramValue); program && !CheckWinProgram(*program)) {
        settings.cvsProgram = *program;
    }
    if (auto root = ReadString(key, kRootValue); root && !CvsRootProblemMessage(*root)) {
        settings.cvsRoot = *root;
    }
    DWORD type = 0;
    DWORD level = 0;
    // size starts at 4, the size of a REG_DWORD; larger data makes the query fail instead of
    // writing past level.
    DWORD size = sizeof level;
    if (RegQueryValueExA(key, kCompressionValue, nullptr, &type, reinterpret_cast<BYTE*>(&level),
                         &size) == ERROR_SUCCESS &&
        type == REG_DWORD && level <= DWORD(kMaxCompression)) {
        settings.compression = int(level);
    }
    if (auto text = ReadString(key, kReadOnlyValue)) {
        if (auto flag = ParseStoredFlag(*text)) settings.readOnlyCheckout = *flag;
    }
    RegCloseKey(key);
    return settings;
}

bool SaveWinSettings(const WinSettings& settings) {
    HKEY key = nullptr;
    // RegCreateKeyExA opens the key, or creates it together with any missing parent keys.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kRegistryKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const DWORD level = DWORD(settings.compression);
    // The && chain stops at the first refused write, and later values keep what was stored before.
    bool ok =
        WriteString(key, kProgramValue, settings.cvsProgram) &&
        WriteString(key, kRootValue, settings.cvsRoot) &&
        RegSetValueExA(key, kCompressionValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&level),
                       sizeof level) == ERROR_SUCCESS &&
        WriteString(key, kReadOnlyValue, settings.readOnlyCheckout ? "true" : "false");
    // The flush is evaluated first so that a failed write cannot skip it through short-circuiting,
    // and its result is then combined with ok.
    ok = RegFlushKey(key) == ERROR_SUCCESS && ok;
    RegCloseKey(key);
    return ok;
}

}  // namespace zendra::scc
