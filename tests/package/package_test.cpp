// The Debian package the build made (cmake --build build --target package) and the tree it
// installs: its fields and files, lintian's verdict, the desktop entries and the metainfo as
// their validators see them, and every program started from the unpacked tree. Also the tree
// `cmake --install` lays out with a prefix and DESTDIR. Nothing here builds anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>

#include "test.h"
#include "zendra_version.h"

namespace fs = std::filesystem;

namespace zendra::test {
namespace {

// How the test starts a program from the installed tree, and what shows that it works.
enum class Start {
    Window,           // offscreen, with the window probe: the title of the window it opens
    ReturningPlugin,  // with a plug-in that returns at once: silent, one call, status 0
    Prints,           // with the arguments given: exactly this on its standard output
};

struct Program {
    std::string name;
    std::string dir;      // where it lies under the prefix
    std::string manPage;  // under the folder of manual pages
    Start start;
    std::vector<std::string> arguments;
    std::string expected;
};

// Every program the package installs: the commands in bin/, frontend in the package's own
// folder under libexec, its manual page in a section of the package's own, so that its plain
// name takes no file another package may ship. A new program is one more line here.
const std::vector<Program> kPrograms = {
    {"ZendraDUZozova",
     ZENDRA_INSTALL_BINDIR,
     "man1/ZendraDUZozova.1",
     Start::Window,
     {},
     "ZendraDUZozova"},
    {"frontend", ZENDRA_FRONTEND_DIR, "man1/frontend.1zendra", Start::ReturningPlugin, {}, ""},
    {"zendra-cvs",
     ZENDRA_INSTALL_BINDIR,
     "man1/zendra-cvs.1",
     Start::Prints,
     {"--version"},
     "zendra-cvs " + std::string(kVersion) + "\n"},
};

// The desktop file ids, each naming its entry, its icons and, for the wizard, its metainfo.
const std::string kWizardId = "org.zendra.ZendraDUZozova";
const std::string kFrontendId = "org.zendra.frontend";
const std::string kPackage = "zendra-cvs-tools";

// The files an installation holds, relative to its prefix. `cmake --install` writes man pages
// as they are; the package has them compressed and adds Debian's changelog.
std::set<std::string> ExpectedFiles(bool packaged) {
    const std::string data = ZENDRA_INSTALL_DATADIR;
    std::set<std::string> files;
    for (const Program& program : kPrograms) {
        files.insert(program.dir + "/" + program.name);
        files.insert(std::string(ZENDRA_INSTALL_MANDIR) + "/" + program.manPage +
                     (packaged ? ".gz" : ""));
    }
    files.insert(std::string(ZENDRA_PLUGIN_DIR) + "/libZendraVAVUVI.so");
    for (const std::string& id : {kWizardId, kFrontendId}) {
        files.insert(data + "/applications/" + id + ".desktop");
        for (const char* size : {"16x16", "32x32", "48x48", "256x256"}) {
            files.insert(data + "/icons/hicolor/" + size + "/apps/" + id + ".png");
        }
        files.insert(data + "/icons/hicolor/scalable/apps/" + id + ".svg");
    }
    files.insert(data + "/metainfo/" + kWizardId + ".metainfo.xml");
    // The wizard offered on folders by Dolphin and Nemo.
    files.insert(data + "/kio/servicemenus/" + kWizardId + ".desktop");
    files.insert(data + "/nemo/actions/" + kWizardId + ".nemo_action");
    // zendra-cvs's completions, where bash, zsh and fish look for them.
    files.insert(data + "/bash-completion/completions/zendra-cvs");
    files.insert(data + "/zsh/vendor-completions/_zendra-cvs");
    files.insert(data + "/fish/vendor_completions.d/zendra-cvs.fish");
    // The Ansible collection, where ansible-core finds collections of the whole system.
    const std::string collection = data + "/ansible/collections/ansible_collections/zendra/cvs/";
    for (const char* file : {"galaxy.yml", "meta/runtime.yml", "plugins/modules/zendra_cvs.py"})
        files.insert(collection + file);
    files.insert(data + "/doc/" + kPackage + "/copyright");
    if (packaged) {
        files.insert(data + "/doc/" + kPackage + "/changelog.Debian.gz");
    }
    return files;
}

// The files (not folders) of a tree, relative to root.
std::set<std::string> FilesUnder(const fs::path& root) {
    std::set<std::string> files;
    for (const std::string& entry : ListTree(root.string())) {
        if (entry.back() != '/') {
            files.insert(entry);
        }
    }
    return files;
}

// Runs a tool to its end with a plain environment, extra's variables added or put in place of
// the plain ones of the same name; its outcome.
Outcome RunTool(const std::string& program, const std::vector<std::string>& arguments,
                const std::vector<std::string>& extraEnvironment = {},
                std::chrono::milliseconds timeout = std::chrono::minutes(2)) {
    TempDir scratch;
    const std::string runtime = scratch / "runtime";
    MakeDirs(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    Launch launch;
    launch.program = program;
    launch.arguments = arguments;
    launch.environment = {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8", "HOME=" + scratch.path(),
                          "XDG_CONFIG_HOME=" + (scratch / "config"), "XDG_RUNTIME_DIR=" + runtime};
    for (const std::string& variable : extraEnvironment) {
        const std::string name = variable.substr(0, variable.find('=') + 1);
        std::erase_if(launch.environment,
                      [&](const std::string& plain) { return plain.rfind(name, 0) == 0; });
        launch.environment.push_back(variable);
    }
    launch.workDir = scratch.path();
    Outcome outcome = runToEnd(launch, timeout);
    EXPECT_TRUE(outcome.finished) << program << " did not end";
    return outcome;
}

// A tool's standard output, the tool expected to succeed.
std::string Capture(const std::string& program, const std::vector<std::string>& arguments) {
    const Outcome outcome = RunTool(program, arguments);
    EXPECT_EQ(outcome.exitCode, 0) << program << ":\n" << outcome.out << outcome.err;
    return outcome.out;
}

// The groups of a file of desktop entries' syntax: group -> key -> value.
std::map<std::string, std::map<std::string, std::string>> Groups(const std::string& file) {
    std::map<std::string, std::map<std::string, std::string>> groups;
    std::string group;
    for (const std::string& line : SplitLines(ReadFile(file))) {
        if (!line.empty() && line.front() == '[' && line.back() == ']') {
            group = line.substr(1, line.size() - 2);
        } else if (!line.empty() && line.front() != '#' && line.find('=') != std::string::npos) {
            groups[group][line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
        }
    }
    return groups;
}

// The window probe's report: key -> value.
std::map<std::string, std::string> Report(const std::string& file) {
    std::map<std::string, std::string> keys;
    for (const std::string& line : SplitLines(ReadFile(file))) {
        if (line.find('=') != std::string::npos) {
            keys[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
        }
    }
    return keys;
}

fs::file_time_type Newest(const std::vector<fs::path>& files) {
    fs::file_time_type newest = fs::file_time_type::min();
    for (const fs::path& file : files) {
        if (fs::exists(file)) {
            newest = std::max(newest, fs::last_write_time(file));
        }
    }
    return newest;
}

// The package unpacked once for the whole run of a test program, under a throwaway root.
class Deb : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const fs::path deb = ZENDRA_PACKAGE_FILE;
        if (!fs::exists(deb)) {
            problem_ =
                deb.string() + " is missing: make it with `cmake --build <build> --target package`";
            return;
        }
        // A package older than a program the build made is not the package of this build.
        std::vector<fs::path> built = {ZENDRA_WIZARD_PATH, ZENDRA_REAL_PLUGIN_PATH,
                                       ZENDRA_FRONTEND_PATH};
        for (const auto& entry : fs::directory_iterator(ZENDRA_BUILD_BINDIR)) {
            built.push_back(entry.path());
        }
        if (Newest(built) > fs::last_write_time(deb)) {
            problem_ = deb.string() +
                       " is older than the programs: make it again with `cmake --build <build> "
                       "--target package`";
            return;
        }
        unpacked_ = std::make_unique<TempDir>();
        const Outcome outcome = RunTool("/usr/bin/dpkg", {"-x", deb.string(), unpacked_->path()});
        if (outcome.exitCode != 0) {
            problem_ = "dpkg -x failed: " + outcome.err;
        }
    }

    static void TearDownTestSuite() { unpacked_.reset(); }

    void SetUp() override {
        if (!problem_.empty()) {
            GTEST_FAIL() << problem_;
        }
    }

    // The unpacked tree, and its prefix /usr.
    static fs::path Root() { return unpacked_->path(); }
    static fs::path Usr() { return Root() / "usr"; }
    static fs::path Installed(const std::string& name) {
        for (const Program& program : kPrograms) {
            if (program.name == name) {
                return Usr() / program.dir / name;
            }
        }
        return Usr() / ZENDRA_INSTALL_BINDIR / name;
    }
    static fs::path Applications() { return Usr() / ZENDRA_INSTALL_DATADIR / "applications"; }
    // The program an entry starts: the first word of its Exec, field codes (%f) after it; a
    // command of bin/, or a full path.
    static fs::path Starts(const std::map<std::string, std::string>& entry) {
        const std::string exec = entry.at("Exec").substr(0, entry.at("Exec").find(' '));
        return exec.front() == '/' ? Root() / exec.substr(1) : Usr() / ZENDRA_INSTALL_BINDIR / exec;
    }

    static std::string Field(const std::string& name) {
        std::string value = Capture("/usr/bin/dpkg-deb", {"-f", ZENDRA_PACKAGE_FILE, name});
        while (!value.empty() && value.back() == '\n') {
            value.pop_back();
        }
        return value;
    }

    static inline std::unique_ptr<TempDir> unpacked_;
    static inline std::string problem_;
};

TEST_F(Deb, ControlFieldsDescribeThePackageAndItsDependencies) {
    EXPECT_EQ(Field("Package"), kPackage);
    EXPECT_EQ(Field("Version"), std::string(kVersion) + "-" + ZENDRA_PACKAGE_RELEASE);
    EXPECT_EQ(Field("Architecture"),
              SplitLines(Capture("/usr/bin/dpkg", {"--print-architecture"})).at(0));
    EXPECT_EQ(Field("Section"), "vcs");
    EXPECT_EQ(Field("Priority"), "optional");
    EXPECT_TRUE(std::regex_match(Field("Maintainer"), std::regex(R"([^<>]+ <[^<>@ ]+@[^<>@ ]+>)")))
        << Field("Maintainer");
    // A synopsis, then a longer description.
    const std::vector<std::string> description = SplitLines(Field("Description"));
    ASSERT_GE(description.size(), 3u);
    EXPECT_LE(description[0].size(), 80u);

    // Computed from the programs' libraries (dpkg-shlibdeps), with versions, and the fonts.
    const std::string depends = Field("Depends");
    for (const char* needed : {"libc6 (>=", "libstdc++6 (>=", "libqt6core6 (>=", "libqt6gui6 (>=",
                               "libqt6widgets6 (>=", "fonts-dejavu-core"}) {
        EXPECT_NE(depends.find(needed), std::string::npos) << needed << " not in " << depends;
    }
    // zendra-cvs's bash completion joins the words a root's colons part with bash-completion's
    // helpers where it is loaded.
    EXPECT_EQ(Field("Recommends"), "bash-completion");
}

TEST_F(Deb, HoldsTheFilesOfTheInstallationAndNothingElse) {
    std::set<std::string> expected;
    for (const std::string& file : ExpectedFiles(true)) {
        expected.insert("usr/" + file);
    }
    EXPECT_EQ(FilesUnder(Root()), expected);

    // dpkg's list agrees with the tree, every file owned by root.
    std::set<std::string> listed;
    static const std::regex line(R"(^(\S+) root/root\s+\d+ \S+ \S+ \./(\S*[^/])$)");
    for (const std::string& row :
         SplitLines(Capture("/usr/bin/dpkg-deb", {"-c", ZENDRA_PACKAGE_FILE}))) {
        std::smatch match;
        if (std::regex_match(row, match, line)) {
            listed.insert(match[2]);
            const bool program = std::any_of(kPrograms.begin(), kPrograms.end(), [&](auto& p) {
                return match[2].str() == "usr/" + p.dir + "/" + p.name;
            });
            EXPECT_EQ(match[1].str(), program ? "-rwxr-xr-x" : "-rw-r--r--") << row;
        } else {
            EXPECT_EQ(row.front(), 'd') << "not root's, or not a plain file: " << row;
        }
    }
    EXPECT_EQ(listed, expected);
}

// Lintian's warnings that stay, each for a reason of its own.
const std::map<std::string, std::string> kAcceptedWarnings = {
    {"initial-upload-closes-no-bugs",
     "the package is not uploaded to Debian, so no bug asks for it"},
    {"maintscript-calls-ldconfig",
     "CPack adds it when the plug-in's folder is /usr/lib/zendra-cvs-tools (a build for a prefix "
     "other than /usr); the call is needless there and harmless"},
};

TEST_F(Deb, LintianReportsNoErrorAndNoOtherWarning) {
    const Outcome outcome = RunTool("/usr/bin/lintian", {"--fail-on", "none", ZENDRA_PACKAGE_FILE},
                                    {}, std::chrono::minutes(5));
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    static const std::regex tag(R"(^([EW]): \S+: (\S+).*$)");
    for (const std::string& line : SplitLines(outcome.out)) {
        std::smatch match;
        if (!std::regex_match(line, match, tag)) {
            continue;
        }
        EXPECT_TRUE(match[1] == "W" && kAcceptedWarnings.count(match[2])) << line;
    }
}

TEST_F(Deb, DesktopEntriesAndMetainfoPassTheirValidators) {
    std::vector<fs::path> entries;
    for (const auto& file : fs::directory_iterator(Applications())) {
        entries.push_back(file.path());
    }
    ASSERT_EQ(entries.size(), 2u);
    for (const fs::path& entry : entries) {
        const Outcome outcome = RunTool("/usr/bin/desktop-file-validate", {entry.string()});
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.out + outcome.err, "") << entry;
    }

    const fs::path metainfo =
        Usr() / ZENDRA_INSTALL_DATADIR / "metainfo" / (kWizardId + ".metainfo.xml");
    // The file by itself, then with the tree it describes (its desktop entry and icons).
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"validate", "--no-net", "--no-color", metainfo.string()},
          std::vector<std::string>{"validate-tree", "--no-net", "--no-color", Usr().string()}}) {
        SCOPED_TRACE(arguments[0]);
        const Outcome outcome = RunTool("/usr/bin/appstreamcli", arguments);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.out << outcome.err;
        for (const std::string& line : SplitLines(outcome.out + outcome.err)) {
            EXPECT_FALSE(line.rfind("E:", 0) == 0 || line.rfind("W:", 0) == 0) << line;
        }
    }
}

TEST_F(Deb, EntriesNameInstalledProgramsAndIconsAndTheMetainfoThePublishedScreenshots) {
    for (const std::string& id : {kWizardId, kFrontendId}) {
        SCOPED_TRACE(id);
        const auto entry = DesktopEntry((Applications() / (id + ".desktop")).string());
        ASSERT_TRUE(entry.count("Exec") && entry.count("Icon") && entry.count("StartupWMClass"));
        EXPECT_TRUE(fs::is_regular_file(Starts(entry)));
        // The wizard is passed a folder; frontend is named by its full path: it is no command of
        // bin/. Neither declares a MIME type: an entry for folders could become the program
        // that opens every folder.
        EXPECT_EQ(entry.at("Exec"), id == kWizardId
                                        ? "ZendraDUZozova %f"
                                        : "/usr/" + std::string(ZENDRA_FRONTEND_DIR) + "/frontend");
        EXPECT_EQ(entry.count("MimeType"), 0u);
        EXPECT_EQ(entry.at("Icon"), id);
        const fs::path icons = Usr() / ZENDRA_INSTALL_DATADIR / "icons" / "hicolor";
        for (const unsigned size : {16u, 32u, 48u, 256u}) {
            const std::string folder = std::to_string(size) + "x" + std::to_string(size);
            EXPECT_EQ(PngSize((icons / folder / "apps" / (id + ".png")).string()),
                      (std::array<unsigned, 2>{size, size}))
                << folder;
        }
    }

    const std::string metainfo = ReadFile(
        (Usr() / ZENDRA_INSTALL_DATADIR / "metainfo" / (kWizardId + ".metainfo.xml")).string());
    EXPECT_NE(metainfo.find("<launchable type=\"desktop-id\">" + kWizardId + ".desktop<"),
              std::string::npos);
    EXPECT_NE(metainfo.find("<release version=\"" + std::string(kVersion) + "\""),
              std::string::npos)
        << "no release entry for this version";
    // Every picture named is one of docs/screenshots, at the size the metainfo gives.
    static const std::regex image(
        R"re(<image type="source" width="(\d+)" height="(\d+)">[^<]*/([^/<]+)</image>)re");
    int images = 0;
    for (auto it = std::sregex_iterator(metainfo.begin(), metainfo.end(), image);
         it != std::sregex_iterator(); ++it, ++images) {
        const fs::path picture =
            fs::path(ZENDRA_SOURCE_DIR) / "docs" / "screenshots" / (*it)[3].str();
        EXPECT_EQ(PngSize(picture.string()),
                  (std::array<unsigned, 2>{static_cast<unsigned>(std::stoul((*it)[1])),
                                           static_cast<unsigned>(std::stoul((*it)[2]))}))
            << picture;
    }
    EXPECT_EQ(images, std::distance(fs::directory_iterator(fs::path(ZENDRA_SOURCE_DIR) / "docs" /
                                                           "screenshots"),
                                    fs::directory_iterator()));
}

// Dolphin and Nemo offer the wizard on a folder through their own action files, which start it
// with that folder and name no MIME default.
TEST_F(Deb, DolphinAndNemoOfferTheWizardOnAFolder) {
    const fs::path data = Usr() / ZENDRA_INSTALL_DATADIR;
    ASSERT_TRUE(fs::is_regular_file(Installed("ZendraDUZozova")));

    // Dolphin's service menu: a service for folders, its action started with the folder (%f).
    auto menu = Groups(data / "kio" / "servicemenus" / (kWizardId + ".desktop"));
    EXPECT_EQ(menu["Desktop Entry"]["Type"], "Service");
    EXPECT_EQ(menu["Desktop Entry"]["X-KDE-ServiceTypes"], "KonqPopupMenu/Plugin");
    EXPECT_EQ(menu["Desktop Entry"]["MimeType"], "inode/directory;");
    const std::string actions = menu["Desktop Entry"]["Actions"];
    ASSERT_TRUE(actions.ends_with(";") && actions.find(';') == actions.size() - 1) << actions;
    auto& action = menu["Desktop Action " + actions.substr(0, actions.size() - 1)];
    EXPECT_NE(action["Name"], "");
    EXPECT_EQ(action["Icon"], kWizardId);
    EXPECT_EQ(action["Exec"], "ZendraDUZozova %f");

    // Nemo's action: one folder selected, its path (%F; Nemo's %f is the name shown), quoted.
    auto nemo = Groups(data / "nemo" / "actions" / (kWizardId + ".nemo_action"))["Nemo Action"];
    EXPECT_NE(nemo["Name"], "");
    EXPECT_EQ(nemo["Exec"], "ZendraDUZozova %F");
    EXPECT_EQ(nemo["Selection"], "s");
    EXPECT_EQ(nemo["Extensions"], "dir;");
    EXPECT_EQ(nemo["Quote"], "double");
    EXPECT_EQ(nemo["Dependencies"], "ZendraDUZozova;");
    EXPECT_EQ(nemo["Icon-Name"], kWizardId);
}

// Installing the package leaves the program that opens folders as it was, on a desktop where a
// file manager opens them and on one where nothing does: GIO's answer (`gio mime`), read from
// temporary data and configuration folders, is the same with the package's share/ first among
// the data folders, its applications/ indexed as Debian's trigger indexes them on installation
// (update-desktop-database), and the wizard on PATH.
TEST_F(Deb, InstallingLeavesTheProgramThatOpensFoldersAsItWas) {
    TempDir dir;
    const std::string package = dir / "package";
    fs::copy(Usr() / ZENDRA_INSTALL_DATADIR, package, fs::copy_options::recursive);
    // A file manager: its entry and its program.
    const std::string desktop = dir / "desktop";
    MakeDirs(desktop + "/applications");
    WriteFile(desktop + "/applications/org.example.Files.desktop",
              "[Desktop Entry]\nType=Application\nName=Files\nExec=files %U\n"
              "MimeType=inode/directory;\n");
    MakeDirs(dir / "bin");
    WriteFile(dir / "bin/files", "#!/bin/sh\n", 0755);
    for (const std::string& applications : {package + "/applications", desktop + "/applications"}) {
        const Outcome indexed = RunTool("/usr/bin/update-desktop-database", {applications});
        ASSERT_EQ(indexed.exitCode, 0) << indexed.err;
    }

    const auto opener = [&](const std::string& dataDirs) {
        const Outcome outcome =
            RunTool("/usr/bin/gio", {"mime", "inode/directory"},
                    {"XDG_DATA_DIRS=" + dataDirs, "XDG_DATA_HOME=" + (dir / "home"),
                     "XDG_CONFIG_HOME=" + (dir / "config"),
                     "PATH=" + (dir / "bin") + ":" + (Usr() / ZENDRA_INSTALL_BINDIR).string() +
                         ":/usr/bin:/bin"});
        return outcome.out + outcome.err;
    };
    const struct Case {
        std::string name, system;
    } cases[] = {{"a file manager", desktop + ":/usr/share"}, {"nothing", "/usr/share"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("folders opened by " + c.name);
        const std::string before = opener(c.system);
        EXPECT_EQ(opener(package + ":" + c.system), before);
        if (c.system != "/usr/share") {
            EXPECT_NE(before.find("org.example.Files.desktop"), std::string::npos) << before;
        }
    }
}

// frontend(1) names the folder frontend finds the plug-in in as its RUNPATH does.
TEST_F(Deb, FrontendsManualPageNamesItsRunpath) {
    const std::string dynamic = Capture("/usr/bin/readelf", {"-d", Installed("frontend").string()});
    std::smatch match;
    ASSERT_TRUE(std::regex_search(
        dynamic, match, std::regex(R"(\(RUNPATH\)\s+Library runpath: \[\$ORIGIN/([^\]:]+)\])")))
        << dynamic;
    const std::string folder = match[1];
    EXPECT_TRUE(
        fs::is_regular_file(Installed("frontend").parent_path() / folder / "libZendraVAVUVI.so"));
    std::string page =
        Capture("/bin/gzip",
                {"-dc", (Usr() / ZENDRA_INSTALL_MANDIR / "man1/frontend.1zendra.gz").string()});
    page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
    EXPECT_NE(page.find("\n.I " + folder + "\n"), std::string::npos) << page;
    EXPECT_NE(page.find("$ORIGIN/" + folder), std::string::npos) << page;
}

TEST_F(Deb, EveryProgramAndTheLibraryFindAllTheirLibraries) {
    std::vector<fs::path> objects;
    objects.reserve(kPrograms.size() + 1);
    for (const Program& program : kPrograms) {
        objects.push_back(Installed(program.name));
    }
    const fs::path plugin = Usr() / ZENDRA_PLUGIN_DIR / "libZendraVAVUVI.so";
    objects.push_back(plugin);
    for (const fs::path& object : objects) {
        const std::string listing = Capture("/usr/bin/ldd", {object.string()});
        EXPECT_EQ(listing.find("not found"), std::string::npos) << object << ":\n" << listing;
        EXPECT_NE(listing.find("libc.so.6 =>"), std::string::npos) << object << ":\n" << listing;
    }

    // frontend's plug-in is the package's own, found through its RUNPATH.
    const std::string listing = Capture("/usr/bin/ldd", {Installed("frontend").string()});
    std::smatch match;
    ASSERT_TRUE(std::regex_search(listing, match, std::regex(R"(libZendraVAVUVI\.so => (\S+))")))
        << listing;
    EXPECT_TRUE(fs::equivalent(fs::path(match[1].str()), plugin)) << listing;
}

TEST_F(Deb, EveryProgramStartsFromTheUnpackedTree) {
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.name);
        TempDir dir;
        switch (program.start) {
            case Start::Window: {
                const Outcome outcome =
                    RunTool(Installed(program.name).string(), program.arguments,
                            {"QT_QPA_PLATFORM=offscreen",
                             std::string("LD_PRELOAD=") + ZENDRA_WINDOW_PROBE_PATH,
                             "ZENDRA_PROBE_REPORT=" + (dir / "report")});
                EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
                EXPECT_EQ(Report(dir / "report")["title"], program.expected);
                break;
            }
            case Start::ReturningPlugin: {
                const std::string log = dir / "calls.log";
                const Outcome outcome =
                    RunTool(Installed(program.name).string(), program.arguments,
                            {std::string("LD_LIBRARY_PATH=") + ZENDRA_STANDIN_ENTRY_DIR,
                             "ZENDRA_STANDIN_LOG=" + log, "QT_QPA_PLATFORM=offscreen"});
                EXPECT_EQ(outcome.exitCode, 0);
                EXPECT_EQ(outcome.out + outcome.err, "");
                const std::vector<std::string> calls = SplitLines(ReadFile(log));
                ASSERT_EQ(calls.size(), 2u) << ReadFile(log);
                EXPECT_EQ(calls[0].rfind("enter ", 0), 0u);
                EXPECT_EQ(calls[1].rfind("leave ", 0), 0u);
                break;
            }
            case Start::Prints: {
                const Outcome outcome =
                    RunTool(Installed(program.name).string(), program.arguments);
                EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
                EXPECT_EQ(outcome.out, program.expected);
                break;
            }
        }
    }
}

// On X11 (a virtual display of the test's own), each program an entry starts opens a window of
// the entry's StartupWMClass; frontend's is the plug-in's dialog. A program that names its
// desktop file names its entry.
TEST_F(Deb, EachWindowHasTheClassItsDesktopEntryGives) {
    for (const std::string& id : {kWizardId, kFrontendId}) {
        SCOPED_TRACE(id);
        const auto entry = DesktopEntry((Applications() / (id + ".desktop")).string());
        ASSERT_TRUE(entry.count("Exec") && entry.count("StartupWMClass"));
        TempDir dir;
        const Outcome outcome =
            RunTool("/usr/bin/xvfb-run",
                    {"-a", "-s", "-nolisten tcp", "/usr/bin/env", "QT_QPA_PLATFORM=xcb",
                     std::string("LD_PRELOAD=") + ZENDRA_WINDOW_PROBE_PATH,
                     "ZENDRA_PROBE_REPORT=" + (dir / "report"), Starts(entry).string()});
        EXPECT_EQ(outcome.exitCode, 0) << outcome.out << outcome.err;
        auto report = Report(dir / "report");
        EXPECT_EQ(report["platform"], "xcb");
        std::smatch match;
        const std::string wmClass = report["wm-class"];
        ASSERT_TRUE(std::regex_match(
            wmClass, match, std::regex(R"re(WM_CLASS\(STRING\) = "([^"]*)", "([^"]*)")re")))
            << wmClass;
        EXPECT_EQ(match[2].str(), entry.at("StartupWMClass"));
        if (id == kWizardId) {
            EXPECT_EQ(report["desktop-file"], id);
        }
    }
}

// `cmake --install` into a staging folder (DESTDIR) with a prefix of its own: the same files as
// the package, and frontend finds its library there.
TEST(Install, PrefixAndDestdirLayOutTheWholeTree) {
    TempDir stage;
    const Outcome outcome =
        RunTool(ZENDRA_CMAKE_COMMAND, {"--install", ZENDRA_BUILD_DIR, "--prefix", "/opt/zendra"},
                {"DESTDIR=" + stage.path()});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.out << outcome.err;
    const fs::path prefix = fs::path(stage.path()) / "opt" / "zendra";
    EXPECT_EQ(FilesUnder(stage.path()).size(), FilesUnder(prefix).size())
        << "files outside the prefix";
    EXPECT_EQ(FilesUnder(prefix), ExpectedFiles(false));

    const std::string listing =
        Capture("/usr/bin/ldd", {(prefix / ZENDRA_FRONTEND_DIR / "frontend").string()});
    std::smatch match;
    ASSERT_TRUE(std::regex_search(listing, match, std::regex(R"(libZendraVAVUVI\.so => (\S+))")))
        << listing;
    EXPECT_TRUE(
        fs::equivalent(fs::path(match[1].str()), prefix / ZENDRA_PLUGIN_DIR / "libZendraVAVUVI.so"))
        << listing;
}

}  // namespace
}  // namespace zendra::test
