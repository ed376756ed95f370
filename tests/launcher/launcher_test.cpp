// Runs frontend (and an instrumented twin of it) against stand-in plug-in
// libraries. Each test lays out its own bin/ folder and the library's folder
// beside it, mirroring an installation, so the library frontend finds is the
// one the test put there.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <thread>

#include "test.h"
#include "zendra_version.h"

namespace fs = std::filesystem;

namespace zendra::test {
namespace {

// Which executable goes into frontend's folder and which library into its own.
enum class Program { Frontend, Probe };
enum class Library { None, Entry, NoEntry, Real };

std::string programPath(Program program) {
    return program == Program::Frontend ? ZENDRA_FRONTEND_PATH : ZENDRA_PROBE_PATH;
}

// None yields an empty path, which the Installation constructor never copies.
std::string libraryPath(Library library) {
    switch (library) {
        case Library::Entry:
            return ZENDRA_STANDIN_ENTRY_PATH;
        case Library::NoEntry:
            return ZENDRA_STANDIN_NO_ENTRY_PATH;
        case Library::Real:
            return ZENDRA_REAL_PLUGIN_PATH;
        case Library::None:
            break;
    }
    return {};
}

// One installation-like tree: frontend in its folder under libexec,
// libZendraVAVUVI.so in its own (lib/zendra-cvs-tools), as installed, an
// empty home and working folder, and files for output and marks.
class Installation {
public:
    Installation(Program program, Library library) {
        // The library folder is found relative to frontend's folder through
        // ZENDRA_PLUGIN_DIR_FROM_FRONTEND, the same relative path that frontend's RUNPATH uses
        // after $ORIGIN, so the loader finds the copy placed here.
        const fs::path libraryDir =
            (root() / ZENDRA_FRONTEND_DIR / ZENDRA_PLUGIN_DIR_FROM_FRONTEND).lexically_normal();
        for (const fs::path& dir : {root() / ZENDRA_FRONTEND_DIR, libraryDir, root() / "home",
                                    root() / "work", root() / "out"}) {
            fs::create_directories(dir);
        }
        // Whichever program is chosen, it is copied under the name frontend, so the probe runs
        // from the same place and with the same RUNPATH resolution.
        fs::copy_file(programPath(program), frontend());
        if (library != Library::None) {
            fs::copy_file(libraryPath(library), libraryDir / "libZendraVAVUVI.so");
        }
    }

    // The tree lives as long as the Installation; TempDir removes it on destruction.
    fs::path root() const { return temp_.path(); }
    std::string frontend() const { return (root() / ZENDRA_FRONTEND_DIR / "frontend").string(); }
    std::string file(const std::string& name) const { return (root() / "out" / name).string(); }

    // An environment with nothing inherited: no LD_LIBRARY_PATH, no display; Qt's offscreen
    // platform, which needs none, unless display is false.
    Launch launch(const std::vector<std::string>& arguments = {},
                  const std::vector<std::string>& extraEnvironment = {},
                  const std::string& tag = "run", bool display = true) const {
        Launch launch;
        launch.program = frontend();
        launch.arguments = arguments;
        // The mark variables point into out/, where marked() looks for them; HOME and
        // XDG_CONFIG_HOME keep any settings inside the tree.
        launch.environment = {
            "PATH=/usr/bin:/bin",
            "HOME=" + (root() / "home").string(),
            "XDG_CONFIG_HOME=" + (root() / "home" / ".config").string(),
            "ZENDRA_PROBE_MARK=" + file("probe.mark"),
            "ZENDRA_STANDIN_MARK=" + file("library.mark"),
        };
        // With display false, no platform variable is set, so frontend sees no display at all.
        if (display) launch.environment.emplace_back("QT_QPA_PLATFORM=offscreen");
        launch.environment.insert(launch.environment.end(), extraEnvironment.begin(),
                                  extraEnvironment.end());
        launch.workDir = (root() / "work").string();
        // The tag keeps output files apart when several runs share one installation.
        launch.stdoutFile = file(tag + ".stdout");
        launch.stderrFile = file(tag + ".stderr");
        return launch;
    }

    bool marked(const std::string& name) const { return fs::exists(file(name)); }

    // Used to prove that a run wrote nothing into home or work.
    bool folderEmpty(const std::string& name) const { return fs::is_empty(root() / name); }

private:
    TempDir temp_;
};

// Entries the stand-in wrote to its call log.
struct CallLog {
    // Counts of enter and leave lines, and whether the last enter line came from the main thread.
    int enters = 0;
    int leaves = 0;
    bool enteredOnMainThread = false;
};

CallLog readCallLog(const std::string& path) {
    CallLog log;
    // On Linux the main thread's tid equals the pid, so a matching pair means the call came on the
    // main thread; each enter line overwrites the flag.
    static const std::regex enter(R"(enter pid=(\d+) tid=(\d+))");
    for (const std::string& line : SplitLines(ReadFile(path))) {
        std::smatch match;
        if (std::regex_match(line, match, enter)) {
            ++log.enters;
            log.enteredOnMainThread = match[1] == match[2];
        } else if (line.rfind("leave ", 0) == 0) {
            ++log.leaves;
        }
    }
    return log;
}

// Runs frontend with the counting stand-in and checks everything a normal run
// must satisfy: exit code 0, no output, one call on the main thread, no files.
void expectCleanRun(const std::vector<std::string>& arguments,
                    const std::vector<std::string>& extraEnvironment = {}) {
    // Each call builds its own installation and log, so repeated calls in one test do not share
    // state.
    Installation install(Program::Frontend, Library::Entry);
    const std::string log = install.file("calls.log");
    std::vector<std::string> environment{"ZENDRA_STANDIN_LOG=" + log};
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());

    const Outcome outcome = runToEnd(install.launch(arguments, environment));

    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
    const CallLog calls = readCallLog(log);
    EXPECT_EQ(calls.enters, 1);
    EXPECT_EQ(calls.leaves, 1);
    EXPECT_TRUE(calls.enteredOnMainThread);
    // Empty home and work folders mean the run left no settings or files behind.
    EXPECT_TRUE(install.folderEmpty("home"));
    EXPECT_TRUE(install.folderEmpty("work"));
}

TEST(FrontendRun, CallsThePluginOnceAndEndsSilently) {
    expectCleanRun({});
}

TEST(FrontendRun, ExitsWithZeroWhateverThePluginReturns) {
    // These values cover negatives, numbers past 255 and the int limits; whatever the plug-in
    // returns, frontend must exit with 0.
    const std::vector<std::string> results = {
        "0", "1", "-1", "2", "255", "256", std::to_string(INT_MIN), std::to_string(INT_MAX)};
    for (const std::string& result : results) {
        SCOPED_TRACE("plug-in returns " + result);
        expectCleanRun({}, {"ZENDRA_STANDIN_RESULT=" + result});
    }
}

TEST(FrontendRun, IgnoresItsCommandLine) {
    // The command lines include option-like text, a path, bytes that are not UTF-8, a
    // 100000-character argument and 500 arguments; each must be ignored.
    const std::vector<std::vector<std::string>> commandLines = {
        {"/?"},
        {""},
        {"--", "-x", "--unknown-option=1"},
        {"-platform", "xcb", "-display", ":99"},
        {"/nonexistent/settings.conf"},
        {"\xff\xfe not UTF-8 \x80"},
        {std::string(100000, 'a')},
        std::vector<std::string>(500, "arg"),
    };
    for (const auto& arguments : commandLines) {
        // Only the first 40 characters are traced, so the long argument does not flood the
        // message.
        SCOPED_TRACE(::testing::Message()
                     << arguments.size() << " argument(s), first: "
                     << (arguments.empty() ? std::string() : arguments.front().substr(0, 40)));
        expectCleanRun(arguments);
    }
}

TEST(FrontendRun, HelpAndVersionPrintAndEndWithoutCallingThePluginNorNeedingADisplay) {
    struct Case {
        std::vector<std::string> arguments;
        std::string out;  // all of it, or a part that ends in "..."
    } cases[] = {
        {{"--version"}, "frontend " + std::string(kVersion) + "\n"},
        {{"-v"}, "frontend " + std::string(kVersion) + "\n"},
        {{"--help"}, "Usage: ..."},
        {{"-h"}, "Usage: ..."},
        {{"--unknown-option=1", "--help"}, "Usage: ..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        Installation install(Program::Frontend, Library::Entry);
        const std::string log = install.file("calls.log");
        const Outcome outcome =
            runToEnd(install.launch(c.arguments, {"ZENDRA_STANDIN_LOG=" + log}, "run", false));
        ASSERT_TRUE(outcome.finished);
        EXPECT_EQ(outcome.exitCode, 0);
        // An expected text ending in "..." is a prefix check, plus a check that the usage mentions
        // --version.
        if (c.out.ends_with("...")) {
            EXPECT_NE(outcome.out.find(c.out.substr(0, c.out.size() - 3)), std::string::npos)
                << outcome.out;
            EXPECT_NE(outcome.out.find("--version"), std::string::npos) << outcome.out;
        } else {
            EXPECT_EQ(outcome.out, c.out);
        }
        EXPECT_EQ(outcome.err, "");
        EXPECT_FALSE(fs::exists(log)) << "the plug-in was called";
    }
}

TEST(FrontendRun, WithoutADisplayItSaysSoInsteadOfCallingThePlugin) {
    const std::string line =
        "frontend: there is no graphical display (DISPLAY and WAYLAND_DISPLAY are not set); "
        "the plug-in's settings open in a graphical session only.\n";
    Installation install(Program::Frontend, Library::Entry);
    const std::string log = install.file("calls.log");
    const Outcome outcome =
        runToEnd(install.launch({}, {"ZENDRA_STANDIN_LOG=" + log}, "run", false));
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.out, "");
    // With no display variables, the message must be the whole of stderr and the exit code 1.
    EXPECT_EQ(outcome.err, line);
    EXPECT_FALSE(fs::exists(log)) << "the plug-in was called";

    // A display named that nobody serves: the plug-in's Qt cannot start, and says why.
    Installation real(Program::Frontend, Library::Real);
    const Outcome stale = runToEnd(real.launch({}, {"DISPLAY=:65001"}, "run", false));
    ASSERT_TRUE(stale.finished);
    EXPECT_EQ(stale.exitCode, 1);
    EXPECT_EQ(stale.out, "");
    // Text from Qt may come first, so only the ending is compared.
    EXPECT_TRUE(
        stale.err.ends_with("frontend: there is no graphical display (could not connect "
                            "to display :65001); the plug-in's settings open in a graphical "
                            "session only.\n"))
        << stale.err;
}

// The probe proves the loader checks below mean something: when the library
// and entry point are there, its initialiser does leave its mark.
TEST(FrontendLoad, ProbeLeavesItsMarkWhenItRuns) {
    Installation install(Program::Probe, Library::Entry);
    const Outcome outcome = runToEnd(install.launch());
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_TRUE(install.marked("probe.mark"));
}

TEST(FrontendLoad, LoaderRefusesWhenTheLibraryIsMissingOrLacksTheEntryPoint) {
    struct Case {
        const char* name;
        Program program;
        Library library;
        const char* loaderComplaint;
    };
    // Each program runs with no library and with a library that lacks the entry point; the
    // loader's message must name the missing piece.
    const Case cases[] = {
        {"frontend, no library", Program::Frontend, Library::None, "libZendraVAVUVI.so"},
        {"probe, no library", Program::Probe, Library::None, "libZendraVAVUVI.so"},
        {"frontend, no entry point", Program::Frontend, Library::NoEntry, "ZendraSccProperties"},
        {"probe, no entry point", Program::Probe, Library::NoEntry, "ZendraSccProperties"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Installation install(c.program, c.library);
        const std::string log = install.file("calls.log");

        const Outcome outcome = runToEnd(install.launch({}, {"ZENDRA_STANDIN_LOG=" + log}));

        ASSERT_TRUE(outcome.finished);
        // An exit code, not a signal, shows that the loader ended the process itself.
        ASSERT_TRUE(outcome.exitCode.has_value());
        EXPECT_NE(*outcome.exitCode, 0);
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find(c.loaderComplaint), std::string::npos) << outcome.err;
        // Neither initialiser's mark nor the call log may appear, so nothing of the program or the
        // library ran.
        EXPECT_FALSE(install.marked("probe.mark")) << "frontend's own initialiser ran";
        EXPECT_FALSE(install.marked("library.mark")) << "the library's initialiser ran";
        EXPECT_FALSE(fs::exists(log));
    }
}

// Polls every 5 ms for at most one minute; false means the deadline passed first.
bool waitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void touch(const std::string& path) {
    // The temporary stream creates an empty file and closes it at the end of the statement.
    std::ofstream{path};
}

TEST(FrontendRun, TwoInstancesRunIndependently) {
    Installation install(Program::Frontend, Library::Entry);
    struct Instance {
        std::string log;
        std::string release;
        std::unique_ptr<ChildProcess> process;
    };
    // Each instance has its own log and release file; creating the release file lets that
    // instance's plug-in call return.
    Instance first{install.file("first.log"), install.file("first.release"), nullptr};
    Instance second{install.file("second.log"), install.file("second.release"), nullptr};
    for (Instance* instance : {&first, &second}) {
        const std::string tag = instance == &first ? "first" : "second";
        // Both processes start before either is checked, so they overlap inside the plug-in call.
        instance->process = std::make_unique<ChildProcess>(install.launch(
            {},
            {"ZENDRA_STANDIN_LOG=" + instance->log, "ZENDRA_STANDIN_RELEASE=" + instance->release},
            tag));
    }

    // Both are inside the plug-in call at the same time.
    ASSERT_TRUE(waitUntil(
        [&] { return readCallLog(first.log).enters == 1 && readCallLog(second.log).enters == 1; }));
    EXPECT_NE(first.process->pid(), second.process->pid());
    EXPECT_TRUE(first.process->running());
    EXPECT_TRUE(second.process->running());

    // Closing the second one's interface ends only the second process.
    touch(second.release);
    // Only the second was released, so the first must still be running with no leave line logged.
    ASSERT_TRUE(second.process->waitForExit(std::chrono::minutes(1)));
    EXPECT_EQ(second.process->exitCode(), 0);
    EXPECT_TRUE(first.process->running());
    EXPECT_EQ(readCallLog(first.log).leaves, 0);

    touch(first.release);
    ASSERT_TRUE(first.process->waitForExit(std::chrono::minutes(1)));
    EXPECT_EQ(first.process->exitCode(), 0);

    // In the end each instance entered and left the plug-in exactly once.
    for (const Instance* instance : {&first, &second}) {
        const CallLog calls = readCallLog(instance->log);
        EXPECT_EQ(calls.enters, 1);
        EXPECT_EQ(calls.leaves, 1);
    }
}

}  // namespace
}  // namespace zendra::test
