// Completions of zendra-cvs's commands and options for bash, zsh and fish, made from the option
// table the program reads its command line with, so that they offer what it takes and nothing
// else. The build writes them with `zendra-cvs --print-completion SHELL`; the package installs
// them where each shell looks.
#pragma once

#include <string>
#include <string_view>

namespace CLI {
class App;
}

namespace zendra::cli {

// The option that prints a completion script. It is no option of the table: it is taken only as
// the first word of the command line.
inline constexpr std::string_view kPrintCompletion = "--print-completion";

// The script for shell ("bash", "zsh" or "fish") that completes app's command line; empty for
// another shell.
std::string CompletionScript(const CLI::App& app, std::string_view shell);

}  // namespace zendra::cli
