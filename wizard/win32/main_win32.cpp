// ZendraDUZozova.exe: the wizard's one window, run until it has gone.
//
// Its command line is the Linux wizard's: at most one folder, filled in on the first page (what
// Explorer's "CVS tools…" on a folder passes), --help and --version. A program without a console
// tells them in a message box; a wrong command line ends it with status 2 after its box.
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "tools_dlg_win32.h"
#include "zendra_version.h"

namespace {

constexpr char kProgram[] = "ZendraDUZozova";

// The arguments after the program's name, each in the ANSI code page's bytes (UTF-8 where the
// manifest asks for it). Read from the wide command line, so that a name is never mapped to a
// look-alike: a character the code page lacks becomes '?', which no name holds.
std::vector<std::string> Arguments() {
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return arguments;
    for (int i = 1; i < count; ++i) {
        const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide[i], -1, nullptr, 0,
                                             nullptr, nullptr);
        std::string bytes(size_t(size > 0 ? size : 1), '\0');
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide[i], -1, bytes.data(), size, nullptr,
                            nullptr);
        bytes.resize(bytes.size() - 1);  // the terminating null
        arguments.push_back(bytes);
    }
    LocalFree(wide);
    return arguments;
}

struct CommandLine {
    bool help = false;
    bool version = false;
    std::string folder;
    std::string error;  // why the command line cannot be taken; empty when it can
};

CommandLine Read(const std::vector<std::string>& arguments) {
    CommandLine line;
    std::vector<std::string> folders;
    bool options = true;
    for (const std::string& argument : arguments) {
        if (options && argument == "--") {
            options = false;
        } else if (options && (argument == "--help" || argument == "-h" || argument == "/?")) {
            line.help = true;
        } else if (options && (argument == "--version" || argument == "-v")) {
            line.version = true;
        } else if (options && argument.size() > 1 && argument[0] == '-') {
            if (line.error.empty()) line.error = "Unknown option '" + argument + "'.";
        } else {
            folders.push_back(argument);
        }
    }
    if (line.error.empty() && folders.size() > 1) {
        line.error = "only one folder can be given, not " + std::to_string(folders.size());
    } else if (folders.size() == 1) {
        line.folder = folders.front();
        // "C:\" quoted reaches the program as C:" (a backslash before a quote escapes it), and no
        // Windows name holds a quote: the quote is the backslash.
        if (!line.folder.empty() && line.folder.back() == '"') line.folder.back() = '\\';
    }
    return line;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const CommandLine line = Read(Arguments());
    if (!line.error.empty()) {
        const std::string text = std::string(kProgram) + ": " + line.error + "\nRun '" + kProgram +
                                 " --help' for more information.";
        MessageBoxA(nullptr, text.c_str(), kProgram, MB_ICONERROR | MB_OK);
        return 2;
    }
    if (line.help || line.version) {
        const std::string text =
            line.help ? std::string("Usage: ") + kProgram +
                            " [options] [folder]\n\n"
                            "Changes the CVSROOT (server binding) recorded in the CVS\\Root files "
                            "of a CVS working copy, or cleans it of its temporary files (names "
                            "beginning with \".#.\"), in a wizard.\n\n"
                            "Options:\n"
                            "  -h, --help, /?\tShows this help.\n"
                            "  -v, --version\tShows the version.\n\n"
                            "Arguments:\n"
                            "  folder\tThe top folder of the working copy, filled in on the first "
                            "page."
                      : std::string(kProgram) + " " + zendra::kVersion;
        MessageBoxA(nullptr, text.c_str(), kProgram, MB_ICONINFORMATION | MB_OK);
        return 0;
    }
    zendra::CToolsDlg dialog;
    dialog.Core().SetFolder(line.folder);
    dialog.DoModal();
    return 0;
}
