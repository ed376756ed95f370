// How ZendraDUZozova starts: its command line (--help, --version, a folder filled in on the first
// page), and what it says, instead of Qt's abort, when there is no display to open its window on.
#include <QLineEdit>
#include <QPushButton>

#include "command_line.h"
#include "gui_start.h"
#include "gui_support.h"
#include "zendra_prompts.h"
#include "zendra_version.h"

namespace zendra::test {
namespace {

const std::string kWizard = ZENDRA_WIZARD_PATH;

TEST(WizardCommandLine, TakesHelpVersionAndOneFolderAsTheBytesGiven) {
    struct Case {
        std::vector<std::string> arguments;  // after the program's name
        bool help, version;
        std::string folder, error;
    } cases[] = {
        {{}, false, false, "", ""},
        {{"/home/anna/wc proj"}, false, false, "/home/anna/wc proj", ""},
        {{"caf\xe9/\xff"}, false, false, "caf\xe9/\xff", ""},
        {{"--", "-odd"}, false, false, "-odd", ""},
        {{"~/wc"}, false, false, "~/wc", ""},  // "~" is read when "Next >>" takes the folder
        {{"--help"}, true, false, "", ""},
        {{"-h"}, true, false, "", ""},
        {{"--help-all"}, true, false, "", ""},
        {{"--version"}, false, true, "", ""},
        {{"-v"}, false, true, "", ""},
        // Qt's options are not the wizard's: QApplication has taken them out by then.
        {{"-platform", "offscreen", "--help"}, true, false, "", "Unknown option 'platform'."},
        {{"--bogus", "wc"}, false, false, "", "Unknown option 'bogus'."},
        {{"one", "two"}, false, false, "", "only one folder can be given, not 2"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.begin(), "ZendraDUZozova");
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const WizardCommandLine line = ReadWizardCommandLine(arguments);
        EXPECT_EQ(line.help, c.help);
        EXPECT_EQ(line.version, c.version);
        EXPECT_EQ(line.folder, c.folder);
        EXPECT_EQ(line.error, c.error);
    }
    EXPECT_EQ(QtOptionValue({"w", "-platform", "xcb"}, "platform"), "xcb");
    EXPECT_EQ(QtOptionValue({"w", "--display", ":1", "wc"}, "display"), ":1");
    EXPECT_EQ(QtOptionValue({"w", "--", "-platform", "xcb"}, "platform"), "");
    EXPECT_EQ(QtOptionValue({"w", "-platform"}, "platform"), "");
    EXPECT_EQ(QtOptionValue({"w", "-platformtheme", "gtk3"}, "platform"), "");

    // Before the application object: Qt's options, with their values, are left out, the rest
    // kept as it is.
    using Line = std::vector<std::string>;
    EXPECT_EQ(WithoutQtOptions({"w", "-platform", "xcb", "-reverse", "--style=fusion", "wc"}),
              (Line{"w", "wc"}));
    EXPECT_EQ(WithoutQtOptions({"w", "--display", ":1", "-stylesheet", "a.qss", "--bogus"}),
              (Line{"w", "--bogus"}));
    EXPECT_EQ(WithoutQtOptions({"w", "-platformx", "-", "--", "-platform", "xcb"}),
              (Line{"w", "-platformx", "-", "--", "-platform", "xcb"}));
    EXPECT_EQ(WithoutQtOptions({"w", "-platform"}), (Line{"w"}));
}

TEST(WizardCommandLine, TheFolderNamedIsFilledInOnTheFirstPage) {
    TempDir tmp;
    const std::string wc = tmp / "wc";
    WriteFile(wc + "/CVS/Root", "old\n");
    Prompts::reset();
    TestDisk disk;
    HookedDlg dlg(&disk);
    dlg.Core().SetFolder(wc);
    dlg.Create();
    dlg.show();
    EXPECT_EQ(InputEdit(dlg)->text(), Text(wc));
    Ctl<QPushButton>(dlg, kIdNext)->click();
    EXPECT_EQ(dlg.Core().CurrentStep(), Step::kPrepare);
    EXPECT_EQ(dlg.Core().NextJob().currentRoot, "old\n");
    EXPECT_TRUE(Prompts::shown().empty());
}

TEST(WizardStart, WhetherThereIsADisplayToOpenTheWindowOn) {
    struct Case {
        const char *display, *wayland, *platform;  // the environment; null: not set
        std::string option;                        // -platform
        bool displayOption;                        // -display
        std::string missing;
    } cases[] = {
        {nullptr, nullptr, nullptr, "", false, "DISPLAY and WAYLAND_DISPLAY are not set"},
        {"", "", "", "", false, "DISPLAY and WAYLAND_DISPLAY are not set"},
        {":0", nullptr, nullptr, "", false, ""},
        {nullptr, "wayland-0", nullptr, "", false, ""},
        {nullptr, nullptr, "offscreen", "", false, ""},
        {nullptr, nullptr, "minimal", "", false, ""},
        {nullptr, nullptr, "xcb", "", false, "DISPLAY is not set"},
        {nullptr, "wayland-0", "xcb", "", false, "DISPLAY is not set"},
        {nullptr, nullptr, "xcb", "", true, ""},
        {":0", nullptr, "xcb:nomitshm", "", false, ""},
        {nullptr, nullptr, "xcb;offscreen", "", false, ""},
        {nullptr, nullptr, "wayland", "", false, ""},  // Qt tries it: a socket may be there
        {nullptr, nullptr, "xcb", "offscreen", false, ""},
        {nullptr, nullptr, "offscreen", "xcb", false, "DISPLAY is not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-") << " "
                     << (c.platform ? c.platform : "-") << " " << c.option << " "
                     << c.displayOption);
        const EnvVar display("DISPLAY", c.display), wayland("WAYLAND_DISPLAY", c.wayland),
            platform("QT_QPA_PLATFORM", c.platform);
        EXPECT_EQ(MissingDisplay(c.option, c.displayOption), c.missing);
    }
}

// The built program, started with exactly this environment.
ProgramResult RunWizard(const std::vector<std::string>& arguments,
                        const std::vector<std::string>& environment) {
    TempDir home;
    std::vector<std::string> argv = arguments;
    argv.insert(argv.begin(), kWizard);
    ProgramOptions options;
    options.environment = environment;
    options.environment->push_back("HOME=" + home.path());
    options.environment->push_back("PATH=/usr/bin:/bin");
    options.workDir = home.path();
    return RunProgram(argv, options);
}

TEST(WizardProgram, WithoutADisplayItSaysSoInOneLineAndEndsWithOne) {
    struct Case {
        std::vector<std::string> environment;
        std::string why;
    } cases[] = {
        {{}, "DISPLAY and WAYLAND_DISPLAY are not set"},
        {{"QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY=wayland-9"}, "DISPLAY is not set"},
        // A display named that nobody serves: the platform tells why it could not start.
        {{"DISPLAY=:65001"}, "could not connect to display :65001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const ProgramResult run = RunWizard({}, c.environment);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "ZendraDUZozova: there is no graphical display (" + c.why +
                               "); zendra-cvs works in a terminal.\n");
    }
}

TEST(WizardProgram, HelpAndVersionPrintAndEndWithoutADisplay) {
    const ProgramResult version = RunWizard({"--version"}, {});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("ZendraDUZozova ") + kVersion + "\n");
    EXPECT_EQ(version.err, "");

    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        const ProgramResult help = RunWizard({option}, {});
        EXPECT_EQ(help.status, 0);
        EXPECT_NE(help.out.find("[options] [folder]"), std::string::npos) << help.out;
        EXPECT_NE(help.out.find("zendra-cvs"), std::string::npos) << help.out;
        // Its last line names the manual page, where the whole story is told.
        EXPECT_TRUE(help.out.ends_with("\n\nSee ZendraDUZozova(1) for the whole story.\n"))
            << help.out;
        EXPECT_EQ(help.err, "");
    }
}

TEST(WizardProgram, AWrongCommandLineIsNamedAndNothingElseIsSaid) {
    // As root, and without XDG_RUNTIME_DIR: Qt's notice of the folder it makes instead is not
    // shown either.
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    } cases[] = {
        {{"--bogus"}, "Unknown option 'bogus'."},
        {{"-platform", "offscreen", "one", "two"}, "only one folder can be given, not 2"},
        {{"-style", "fusion", "--bogus", "wc"}, "Unknown option 'bogus'."},
    };
    // With a display and without: the command line is read first.
    for (const std::vector<std::string>& environment :
         {std::vector<std::string>{"QT_QPA_PLATFORM=offscreen"}, std::vector<std::string>{}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.error + (environment.empty() ? ", no display" : ", offscreen"));
            const ProgramResult run = RunWizard(c.arguments, environment);
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, "ZendraDUZozova: " + c.error +
                                   "\nRun 'ZendraDUZozova --help' for more information.\n");
        }
    }
    // Qt's own options are no wrong command line: without a display, that is what is said.
    const ProgramResult run = RunWizard({"-platform", "xcb", "-reverse", "wc"}, {});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "ZendraDUZozova: there is no graphical display (DISPLAY is not set); "
              "zendra-cvs works in a terminal.\n");
}

}  // namespace
}  // namespace zendra::test
