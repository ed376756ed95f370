// The command line of ZendraDUZozova: --help, --version and at most one folder, which the first
// page shows filled in. Qt's own options (-platform, -display, ...) are Qt's: QApplication takes
// them out of the command line before the rest is read.
#pragma once

#include <string>
#include <vector>

class QCommandLineParser;

namespace zendra {

// Gives parser the wizard's description, options and argument.
void SetUpWizardOptions(QCommandLineParser& parser);

// What --help prints: the usage of parser, set up by SetUpWizardOptions, then a line that names
// the manual page.
std::string WizardHelpText(const QCommandLineParser& parser);

struct WizardCommandLine {
    bool help = false;     // --help, -h, --help-all
    bool version = false;  // --version, -v
    std::string folder;    // the folder named, bytes as given; empty when none is
    std::string error;     // why the command line cannot be taken; empty when it can
};

// Reads a command line, the program's name first; each argument is bytes, whatever they are.
WizardCommandLine ReadWizardCommandLine(const std::vector<std::string>& arguments);

// The command line without the options QApplication takes out of it (-platform NAME, -style=NAME,
// -reverse, ...), so that it can be read before there is an application object: without a
// display, a wrong command line is told as such.
std::vector<std::string> WithoutQtOptions(const std::vector<std::string>& arguments);

// The value of a Qt option given as "-name value" or "--name value"; empty when there is none.
std::string QtOptionValue(const std::vector<std::string>& arguments, const std::string& name);

}  // namespace zendra
