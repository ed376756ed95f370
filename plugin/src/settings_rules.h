// The rules of the CVS provider's settings that hold whatever toolkit shows them: the range of
// the compression level, the checks of a default CVSROOT and of the cvs program, their texts for
// the user, and how a stored flag reads. Standard C++ only; the Qt dialog and the Win32 dialog
// both word their refusals with these.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zendra::scc {

inline constexpr int kMinCompression = 0;
inline constexpr int kMaxCompression = 9;
inline constexpr int kDefaultCompression = 3;

// The dialog's caption, and the title of its refusals.
inline constexpr std::string_view kSettingsTitle = "CVS Source Control Settings";

// What is wrong with a default CVSROOT (bytes, blanks already trimmed), in words for the user;
// nothing when it may be stored. An empty root means "no default" and is taken. A root that the
// engine's parser refuses (neither cvs 1.12 nor CVSNT reads it) is refused, and so is one with a
// password: a stored setting is no place for it, although cvs would read one.
std::optional<std::string> CvsRootProblemMessage(std::string_view root);

// What is wrong with a compression level, or nothing when it lies from 0 to 9.
std::optional<std::string> CompressionProblemMessage(int level);

// Why a path does not name the cvs program, as the platform's file system finds it.
enum class ProgramProblem {
    kNone,
    kEmpty,          // nothing entered
    kNotFullPath,    // a relative path
    kMissing,        // nothing of that name
    kFolder,         // a folder
    kNotExecutable,  // a file that cannot be run
};

// The text of a program problem for the path entered; example is a full path of the cvs program
// on this platform, shown to say what a full path looks like. Empty for kNone.
std::string ProgramProblemMessage(ProgramProblem problem, std::string_view path,
                                  std::string_view example);

// A stored flag: "true" or "1", "false" or "0", in any letter case; nothing for any other text.
std::optional<bool> ParseStoredFlag(std::string_view text);

// The text without the blanks (space, tab, line ends) at its two ends.
std::string_view TrimBlanks(std::string_view text);

}  // namespace zendra::scc
