#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "gui_start.h"
#include "tools_app.h"
#include "zendra_version.h"

namespace {

constexpr char kProgram[] = "ZendraDUZozova";
// What is said after there is no display.
constexpr char kNoDisplayAdvice[] = "zendra-cvs works in a terminal";

void NameTheApplication() {
    QCoreApplication::setApplicationName(QString::fromLatin1(kProgram));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(zendra::kVersion));
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::vector<std::string> arguments(argv, argv + argc);

    // --help and --version are answered without a display.
    const zendra::WizardCommandLine early = zendra::ReadWizardCommandLine(arguments);
    if (early.help || early.version) {
        QCoreApplication app(argc, argv);
        NameTheApplication();
        QCommandLineParser parser;
        zendra::SetUpWizardOptions(parser);
        if (!early.help) parser.showVersion();
        std::fputs(zendra::WizardHelpText(parser).c_str(), stdout);
        return 0;
    }

    // A wrong command line is told as such, display or not.
    const zendra::WizardCommandLine read =
        zendra::ReadWizardCommandLine(zendra::WithoutQtOptions(arguments));
    if (!read.error.empty()) {
        std::fprintf(stderr, "%s: %s\nRun '%s --help' for more information.\n", kProgram,
                     read.error.c_str(), kProgram);
        return 2;
    }

    // Without a display Qt would end the program with an abort.
    const std::string missing =
        zendra::MissingDisplay(zendra::QtOptionValue(arguments, "platform"),
                               !zendra::QtOptionValue(arguments, "display").empty());
    if (!missing.empty()) {
        std::fputs(zendra::NoDisplayLine(kProgram, missing, kNoDisplayAdvice).c_str(), stderr);
        return 1;
    }
    zendra::InstallStartHandler(kProgram, kNoDisplayAdvice, true);
    QApplication app(argc, argv);
    zendra::StartedUp();
    NameTheApplication();
    QGuiApplication::setDesktopFileName(QStringLiteral("org.zendra.ZendraDUZozova"));

    // QApplication has taken its own options out: the rest is the wizard's.
    const zendra::WizardCommandLine line = zendra::ReadWizardCommandLine({argv, argv + argc});
    if (!line.error.empty()) {
        std::fprintf(stderr, "%s: %s\nRun '%s --help' for more information.\n", kProgram,
                     line.error.c_str(), kProgram);
        return 2;
    }
    CToolsApp(line.folder).InitInstance();
    return 0;
}
