#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <string>

#include "frontend.h"
#include "gui_start.h"
#include "zendra_version.h"

// --help and --version print and end; everything else on the command line is ignored. Without a
// display the plug-in's settings cannot be shown, and the program says so instead of calling it.
namespace {

// What is said after there is no display: the settings are a dialog, which nothing else shows.
constexpr char kNoDisplayAdvice[] = "the plug-in's settings open in a graphical session only";

}  // namespace

int main(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Opens the settings of the source-control plug-in library libZendraVAVUVI.so and ends\n"
        "when they are closed. Any other argument is ignored."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    (void)parser.parse(arguments);  // what it does not know is ignored
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all")) || parser.isSet(version)) {
        // Only for these two: the plug-in makes the application object it needs itself.
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("frontend"));
        QCoreApplication::setApplicationVersion(QString::fromLatin1(zendra::kVersion));
        if (parser.isSet(version)) parser.showVersion();
        parser.showHelp(0);
    }

    const std::string missing = zendra::MissingDisplay();
    if (!missing.empty()) {
        std::fputs(zendra::NoDisplayLine("frontend", missing, kNoDisplayAdvice).c_str(), stderr);
        return 1;
    }
    zendra::InstallStartHandler("frontend", kNoDisplayAdvice, false);
    theApp.InitInstance();
    return 0;
}
