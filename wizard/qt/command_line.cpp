/*
 * Reads the wizard's command line with QCommandLineParser. Arguments map byte for byte to Latin-1
 * characters so nothing is lost, and ReadWizardCommandLine turns the parse into help, version,
 * folder and error fields. WithoutQtOptions drops Qt's own options, so the rest can be read before
 * an application object exists. QtOptionValue looks up a spaced Qt option value, such as the
 * platform, in the raw list.
 */
#include "command_line.h"

#include <QCommandLineParser>
#include <QStringList>

namespace zendra {
namespace {

// Every byte one character: the bytes of an argument come back whole, whatever they are.
QString FromBytes(const std::string& bytes) {
    // Latin-1 maps each byte 0 to 255 to the code point of the same value, so ToBytes inverts it
    // exactly.
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

std::string ToBytes(const QString& text) {
    // Exact for text made by FromBytes, since all of its characters are below U+0100.
    return text.toLatin1().toStdString();
}

}  // namespace

void SetUpWizardOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral(
        "Changes the CVSROOT (server binding) recorded in the CVS/Root files of a CVS working\n"
        "copy, or cleans it of its temporary files (names beginning with \".#.\"), in a wizard.\n"
        "It takes the options of every Qt program too (-platform, -display, ...). Without a\n"
        "graphical display, zendra-cvs does the same in a terminal."));
    // "-platform" is one option of Qt's, not the letters p, l, a, t, f, o, r and m.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("folder"),
                                 QStringLiteral("The top folder of the working copy, filled in on "
                                                "the first page."),
                                 QStringLiteral("[folder]"));
}

std::string WizardHelpText(const QCommandLineParser& parser) {
    // toLocal8Bit gives the system's 8-bit encoding for printing, unlike the Latin-1 used for
    // arguments.
    return parser.helpText().toLocal8Bit().toStdString() +
           "\nSee ZendraDUZozova(1) for the whole story.\n";
}

WizardCommandLine ReadWizardCommandLine(const std::vector<std::string>& arguments) {
    QStringList list;
    for (const std::string& argument : arguments)
        list.push_back(FromBytes(argument));
    QCommandLineParser parser;
    SetUpWizardOptions(parser);
    WizardCommandLine line;
    // parse returns failure instead of exiting the way process does, so help and version come back
    // as flags for the caller.
    const bool parsed = parser.parse(list);
    line.help = parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"));
    line.version = parser.isSet(QStringLiteral("version"));
    const QStringList folders = parser.positionalArguments();
    // A parse error wins over the folder count; two folders, say "a b", give "only one folder can
    // be given, not 2".
    if (!parsed) {
        line.error = ToBytes(parser.errorText());
    } else if (folders.size() > 1) {
        line.error = "only one folder can be given, not " + std::to_string(folders.size());
    } else if (folders.size() == 1) {
        line.folder = ToBytes(folders.front());
    }
    return line;
}

std::vector<std::string> WithoutQtOptions(const std::vector<std::string>& arguments) {
    // The options of QGuiApplication and QApplication, with one dash or two; those that take a
    // value take it as the next argument or after "=".
    static const char* const kWithValue[] = {
        "platform",    "platformpluginpath", "platformtheme", "plugin",     "qwindowgeometry",
        "qwindowicon", "qwindowtitle",       "session",       "display",    "name",
        "title",       "geometry",           "style",         "stylesheet", "qmljsdebugger",
        "visual",      "fontengine"};
    static const char* const kAlone[] = {"reverse", "widgetcount", "nograb",
                                         "dograb",  "sync",        "testability"};
    std::vector<std::string> rest;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // The program name and any word that does not start with a dash pass through, as does "-"
        // alone.
        if (i == 0 || argument.size() < 2 || argument[0] != '-') {
            rest.push_back(argument);
            continue;
        }
        // Everything from "--" on, the marker included, is kept as is, so a folder named like a Qt
        // option survives.
        if (argument == "--") {
            rest.insert(rest.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i),
                        arguments.end());
            break;
        }
        // One or two dashes give the same word: "--style=x" and "-style=x" both give word
        // "style=x" and name "style".
        const std::string word = argument.substr(argument[1] == '-' ? 2 : 1);
        const std::string name = word.substr(0, word.find('='));
        bool taken = false;
        for (const char* option : kWithValue) {
            if (name != option) continue;
            taken = true;
            // A value option without "=" also swallows the next argument, so "-display :0" drops
            // both words; as the last argument only the option goes.
            if (word.find('=') == std::string::npos && i + 1 < arguments.size()) ++i;
        }
        for (const char* option : kAlone)
            taken = taken || word == option;
        if (!taken) rest.push_back(argument);
    }
    return rest;
}

std::string QtOptionValue(const std::vector<std::string>& arguments, const std::string& name) {
    // The loop stops one short of the end because the value is the following argument; the
    // "-name=value" form is not found.
    for (size_t i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == "--") break;
        if (arguments[i] == "-" + name || arguments[i] == "--" + name) return arguments[i + 1];
    }
    return std::string();
}

}  // namespace zendra
