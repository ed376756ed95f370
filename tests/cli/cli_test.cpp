// zendra-cvs as a user runs it: the built program in a child process, on real trees.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

#include "engine.h"
#include "system_texts.h"
#include "test.h"
#include "zendra_version.h"

namespace zendra::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kProgram = ZENDRA_CVS_PATH;
const std::string kOld = ":pserver:anon@old.example.org:/cvs";
const std::string kNew = ":ext:me@new.example.org:/srv/cvs";
const std::string kOther = ":local:/elsewhere";
// What zendra-cvs says when a change of root leaves the folder's own Root for a rerun.
const std::string kOwnRootKept =
    "zendra-cvs: not every Root or Repository file could be rewritten, so the folder's own Root "
    "keeps the old root; the same command run again finishes the job\n";

// A run's standard output cut in two: the lines for files, sorted (the walk lists each folder in
// the file system's order), and the lines from "Finished." (or "Stopped.") on, as they are.
struct Report {
    std::vector<std::string> files, summary;
    bool operator==(const Report&) const = default;
};

Report Cut(const std::string& out) {
    Report report;
    bool summary = false;
    for (const std::string& line : SplitLines(out)) {
        summary = summary || line == "Finished." || line == "Stopped.";
        (summary ? report.summary : report.files).push_back(line);
    }
    std::sort(report.files.begin(), report.files.end());
    return report;
}

std::vector<std::string> ChangeSummary(int processed, int skipped, int errors,
                                       bool stopped = false) {
    return {stopped ? "Stopped." : "Finished.", std::to_string(processed) + " files processed",
            std::to_string(skipped) + " files skipped", std::to_string(errors) + " errors"};
}

// The wizard's pane text with the line ends of a log on this system: LF.
std::string WithSystemLineEnds(std::string pane) {
    for (size_t at = pane.find("\r\n"); at != std::string::npos; at = pane.find("\r\n", at))
        pane.erase(at, 1);
    return pane;
}

std::vector<std::string> CleanSummary(int deleted, int errors, bool stopped = false) {
    return {stopped ? "Stopped." : "Finished.", std::to_string(deleted) + " files deleted",
            std::to_string(errors) + " errors"};
}

// The wizard's run over the same engine, its log pane's text collected: the folder and the new
// root taken as its pages take them, then the log as its last page writes it.
class WizardRun : public Observer {
public:
    void OnFolder(std::string_view path) override { texts::AppendFolderLine(pane, path); }
    void OnVerdict(zendra::Verdict verdict, std::string_view path,
                   const std::error_code&) override {
        texts::AppendVerdictLine(pane, verdict, path);
    }
    bool ShouldStop() override { return false; }

    std::string Run(Operation operation, const std::string& folder,
                    const std::string& newRoot = "") {
        Job job;
        job.operation = operation;
        if (engine.TakeFolder(job, folder)) return "refused";
        if (operation == Operation::kChangeRoot) {
            engine.ReadCurrentRoot(job);  // the page shows the current root
            if (engine.TakeNewRoot(job, newRoot)) return "refused";
        }
        pane = texts::StartLine(operation);
        const zendra::Outcome outcome = engine.Run(job, *this);
        pane += texts::Summary(operation, outcome.counts, outcome.stopped);
        return pane;
    }
    Engine engine;
    std::string pane;
};

class CliTest : public ::testing::Test {
protected:
    // Runs zendra-cvs in dir with these arguments.
    ProgramResult Run(std::vector<std::string> args, ProgramOptions options = {}) {
        args.insert(args.begin(), kProgram);
        if (options.workDir.empty()) options.workDir = top;
        return RunProgram(args, options);
    }

    // wc: a working copy whose own root is kOld, with one Root in CR LF, one of another
    // repository, and two temporary files.
    void MakeWorkingCopy() {
        WriteFile(dir / "wc/CVS/Root", kOld + "\n");
        WriteFile(dir / "wc/CVS/Entries", "/main.c/1.2///\n");
        WriteFile(dir / "wc/a/CVS/Root", kOld + "\r\n");
        WriteFile(dir / "wc/b/CVS/Root", kOther + "\n");
        WriteFile(dir / "wc/.#.main.c.1.2", "x");
        WriteFile(dir / "wc/a/.#.x", "x");
    }

    // Whether the case of that name can run zendra-cvs as nobody here. When it cannot, the reason
    // is kept, and SkipCasesNotRun marks the test skipped with it once the other cases have run.
    bool AsNobody(const std::string& name) {
        std::string why;
        const std::string temporaries = fs::path(top).parent_path().string();
        if (!ProgramForNobody(kProgram, &why).empty()) {
            if (NobodyCanReach(temporaries)) return true;
            why = "nobody cannot reach the temporary folder " + temporaries;
        }
        m_notAsNobody += "\n  " + name + ": " + why;
        return false;
    }
    void SkipCasesNotRun() {
        if (!m_notAsNobody.empty()) GTEST_SKIP() << "cases not run as nobody:" << m_notAsNobody;
    }

    TempDir dir;
    const std::string& top = dir.path();

private:
    std::string m_notAsNobody;
};

// ---------------------------------------------------------------------------------------------
// The commands

TEST_F(CliTest, EachCommandPrintsALinePerFileThenTheSummaryAndExitsWithZero) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> files;    // sorted
        std::vector<std::string> summary;  // empty with -q
        std::string wcRoot, aRoot, bRoot;  // the Root files after
        bool cleaned;
    } cases[] = {
        {{"set-root", kNew, "wc"},
         {"Modified: wc/CVS/Root", "Modified: wc/a/CVS/Root"},
         ChangeSummary(2, 1, 0),
         kNew,
         kNew,
         kOther + "\n",
         false},
        {{"set-root", "-v", "  " + kNew + " ", "wc/"},
         {"Modified: wc/CVS/Root", "Modified: wc/a/CVS/Root", "Skipped: wc/b/CVS/Root"},
         ChangeSummary(2, 1, 0),
         kNew,
         kNew,
         kOther + "\n",
         false},
        {{"set-root", "-q", kNew, "wc"}, {}, {}, kNew, kNew, kOther + "\n", false},
        {{"set-root", "--from", kOther, kNew, "wc"},
         {"Modified: wc/b/CVS/Root"},
         ChangeSummary(1, 2, 0),
         kOld + "\n",
         kOld + "\r\n",
         kNew,
         false},
        // Typed with its line end, OLD matches only Root files that have one.
        {{"set-root", "--from", kOld + "\n", kNew, "wc"},
         {"Modified: wc/CVS/Root", "Modified: wc/a/CVS/Root"},
         ChangeSummary(2, 1, 0),
         kNew,
         kNew,
         kOther + "\n",
         false},
        {{"clean", "wc"},
         {"Deleted: wc/.#.main.c.1.2", "Deleted: wc/a/.#.x"},
         CleanSummary(2, 0),
         kOld + "\n",
         kOld + "\r\n",
         kOther + "\n",
         true},
        {{"clean", "-q", "wc"}, {}, {}, kOld + "\n", kOld + "\r\n", kOther + "\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        RemoveTree(dir / "wc");
        MakeWorkingCopy();
        const ProgramResult run = Run(c.args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(Cut(run.out), (Report{c.files, c.summary})) << run.out;
        EXPECT_EQ(ReadFile(dir / "wc/CVS/Root"), c.wcRoot);
        EXPECT_EQ(ReadFile(dir / "wc/a/CVS/Root"), c.aRoot);
        EXPECT_EQ(ReadFile(dir / "wc/b/CVS/Root"), c.bRoot);
        EXPECT_EQ(Exists(dir / "wc/a/.#.x"), !c.cleaned);
        EXPECT_EQ(ReadFile(dir / "wc/CVS/Entries"), "/main.c/1.2///\n");
        // The folder's own Root comes last.
        if (!c.files.empty() && c.files[0] == "Modified: wc/CVS/Root") {
            EXPECT_EQ(SplitLines(run.out)[c.files.size() - 1], "Modified: wc/CVS/Root");
        }
    }
}

TEST_F(CliTest, ALinkNamedLikeATemporaryFileIsKeptAndSaidSoWithVerbose) {
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose);
        RemoveTree(dir / "wc");
        MakeWorkingCopy();
        // An editor's lock on .cvsignore while it edits it.
        ASSERT_EQ(symlink("me@host.1234:1700000000", (dir / "wc/.#.cvsignore").c_str()), 0);
        const ProgramResult run = Run(verbose ? std::vector<std::string>{"clean", "-v", "wc"}
                                              : std::vector<std::string>{"clean", "wc"});
        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<std::string> files = {"Deleted: wc/.#.main.c.1.2", "Deleted: wc/a/.#.x"};
        if (verbose) files.push_back("Kept: wc/.#.cvsignore: Is a symbolic link");
        std::sort(files.begin(), files.end());
        EXPECT_EQ(Cut(run.out), (Report{files, CleanSummary(2, 0)})) << run.out;
        std::error_code error;
        EXPECT_TRUE(fs::is_symlink(dir / "wc/.#.cvsignore", error));
    }
}

TEST_F(CliTest, ARootOnlyCvsntReadsRelocatesTheTreeWithOneNoteAndABrokenOldRootIsOnlyNoted) {
    struct Case {
        std::string root, note;
    } cases[] = {
        {":ssh:me@new.example.org:/srv/cvs",
         "cvs 1.12 does not know the method ssh (it reads :ext: with CVS_RSH=ssh)"},
        {":sspi:new.example.org:/srv/cvs", "cvs 1.12 does not know the method sspi"},
        {":sserver:new.example.org:/srv/cvs", "cvs 1.12 does not know the method sserver"},
        {":ssh:me@new.example.org:22:/srv/cvs",
         "cvs 1.12 does not know the method ssh (it reads :ext: with CVS_RSH=ssh)"},
        {":ssh:.@new.example.org:/srv/cvs",
         "cvs 1.12 does not know the method ssh (it reads :ext: with CVS_RSH=ssh)"},
        {":local:C:/cvs", "cvs 1.12 cannot read it: the repository path is not absolute"},
        {"C:\\cvs", "cvs 1.12 cannot read it: the repository path is not absolute"},
        {kNew, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        RemoveTree(dir / "wc");
        MakeWorkingCopy();
        const ProgramResult run = Run({"set-root", c.root, "wc"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, c.note.empty() ? "" : "zendra-cvs: note: " + c.note + "\n");
        EXPECT_EQ(Cut(run.out), (Report{{"Modified: wc/CVS/Root", "Modified: wc/a/CVS/Root"},
                                        ChangeSummary(2, 1, 0)}))
            << run.out;
        EXPECT_EQ(ReadFile(dir / "wc/CVS/Root"), c.root);
        EXPECT_EQ(ReadFile(dir / "wc/a/CVS/Root"), c.root);
    }

    // OLD may be the broken root that the run repairs: matched and replaced, only noted.
    RemoveTree(dir / "wc");
    MakeWorkingCopy();
    WriteFile(dir / "wc/a/CVS/Root", "pserver:broken root\n");
    const ProgramResult repair = Run({"set-root", "--from", "pserver:broken root", kNew, "wc"});
    EXPECT_EQ(repair.status, 0) << repair.err;
    EXPECT_EQ(repair.err,
              "zendra-cvs: note: OLD is no CVSROOT that cvs 1.12 or CVSNT reads (the repository "
              "path is not absolute); the Root files holding it get the new root all the same\n");
    EXPECT_EQ(ReadFile(dir / "wc/a/CVS/Root"), kNew);
}

TEST_F(CliTest, RootPrintsTheFoldersOwnRootTrimmed) {
    WriteFile(dir / "wc/CVS/Root", "  " + kOld + " \r\n" + "second line\n");
    WriteFile(dir / "lower/cvs/root", kOther);
    EXPECT_EQ(Run({"root", "wc"}).out, kOld + "\n");
    const ProgramResult run = Run({"root", "lower"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kOther + "\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(CliTest, OutputThatCannotBeWrittenEndsTheRunWithExitStatusOne) {
    // A full disk under the standard output or the log: what was printed did not all arrive.
    MakeWorkingCopy();
    struct Case {
        std::vector<std::string> args;
        std::string stdoutFile;
        std::string err;
    } cases[] = {
        {{"root", "wc"}, "/dev/full", ""},
        {{"clean", "-n", "wc"}, "/dev/full", ""},
        {{"clean", "--json", "-n", "wc"}, "/dev/full", ""},
        {{"clean", "-n", "-q", "--log", "/dev/full", "wc"},
         "",
         "zendra-cvs: cannot write the log /dev/full: No space left on device\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        ProgramOptions options;
        options.stdoutFile = c.stdoutFile;
        const ProgramResult run = Run(c.args, options);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
    }
    EXPECT_EQ(ReadFile(dir / "wc/a/.#.x"), "x");
}

TEST_F(CliTest, AFileThatFailsIsAnErrorLineWithTheSystemsReasonAndExitStatusOne) {
    struct Case {
        std::string name;
        std::function<void()> setUp;
        std::vector<std::string> args;
        bool asNobody;
        std::string error;  // the Error line expected among the others
    } cases[] = {
        {"read-only temporary",
         [&] { ASSERT_EQ(chmod((dir / "wc/.#.main.c.1.2").c_str(), 0444), 0); },
         {"clean", "wc"},
         false,
         "Error: wc/.#.main.c.1.2: File is read-only"},
        {"Root that is a folder",
         [&] { MakeDirs(dir / "wc/d/CVS/Root"); },
         {"set-root", kNew, "wc"},
         false,
         "Error: wc/d/CVS/Root: Not a regular file"},
        {"temporary in a folder we may not write",
         [&] {
             ASSERT_EQ(chown((dir / "wc/a/.#.x").c_str(), kNobody, kNoGroup), 0);
             ASSERT_EQ(chmod((dir / "wc/a").c_str(), 0555), 0);
         },
         {"clean", "wc"},
         true,
         "Error: wc/a/.#.x: Permission denied"},
        {"Root of another user",
         [&] { ASSERT_EQ(chmod((dir / "wc/a/CVS").c_str(), 0777), 0); },
         {"set-root", kNew, "wc"},
         true,
         "Error: wc/a/CVS/Root: Operation not permitted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.asNobody && !AsNobody(c.name)) continue;
        RemoveTree(dir / "wc");
        MakeWorkingCopy();
        if (c.asNobody) {
            // Everything is nobody's but what the case takes away.
            ASSERT_EQ(chmod(top.c_str(), 0755), 0);
            for (const auto& entry : fs::recursive_directory_iterator(dir / "wc"))
                ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNoGroup), 0);
            ASSERT_EQ(chown((dir / "wc").c_str(), kNobody, kNoGroup), 0);
            ASSERT_EQ(chown((dir / "wc/a/CVS/Root").c_str(), 0, 0), 0);
            ASSERT_EQ(chown((dir / "wc/a/CVS").c_str(), 0, 0), 0);
        }
        c.setUp();
        ProgramOptions options;
        options.asNobody = c.asNobody;
        const ProgramResult run = Run(c.args, options);
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        const Report report = Cut(run.out);
        EXPECT_NE(std::find(report.files.begin(), report.files.end(), c.error), report.files.end())
            << run.out;
        ASSERT_FALSE(report.summary.empty());
        EXPECT_EQ(report.summary.back(), "1 errors");
        // A change of root that failed somewhere leaves the folder's own Root for a rerun.
        const bool setRoot = c.args[0] == "set-root";
        EXPECT_EQ(run.err, setRoot ? kOwnRootKept : "");
        if (setRoot) {
            EXPECT_EQ(ReadFile(dir / "wc/CVS/Root"), kOld + "\n");
        }
        chmod((dir / "wc/a").c_str(), 0755);
    }
    SkipCasesNotRun();
}

TEST_F(CliTest, AfterARootThatCouldNotBeWrittenTheSameCommandRunAgainFinishesTheJob) {
    if (!AsNobody("set-root as nobody")) {
        SkipCasesNotRun();
        return;
    }
    MakeWorkingCopy();
    // nobody's working copy, but for one CVS folder and its Root, which are root's.
    ASSERT_EQ(chmod(top.c_str(), 0755), 0);
    for (const auto& entry : fs::recursive_directory_iterator(dir / "wc"))
        ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNoGroup), 0);
    ASSERT_EQ(chown((dir / "wc").c_str(), kNobody, kNoGroup), 0);
    ASSERT_EQ(chown((dir / "wc/a/CVS/Root").c_str(), 0, 0), 0);
    ASSERT_EQ(chown((dir / "wc/a/CVS").c_str(), 0, 0), 0);

    ProgramOptions nobody;
    nobody.asNobody = true;
    const ProgramResult first = Run({"set-root", kNew, "wc"}, nobody);
    EXPECT_EQ(first.status, 1) << first.out << first.err;
    EXPECT_EQ(Cut(first.out).files,
              (std::vector<std::string>{"Error: wc/a/CVS/Root: Operation not permitted"}));
    EXPECT_EQ(first.err, kOwnRootKept);
    EXPECT_EQ(ReadFile(dir / "wc/CVS/Root"), kOld + "\n");

    // Run again by someone who may write it: the rest of the tree follows, the own Root last.
    const ProgramResult again = Run({"set-root", kNew, "wc"});
    EXPECT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_EQ(Cut(again.out), (Report{{"Modified: wc/CVS/Root", "Modified: wc/a/CVS/Root"},
                                      ChangeSummary(2, 1, 0)}));
    EXPECT_EQ(again.err, "");
    for (const char* root : {"wc/CVS/Root", "wc/a/CVS/Root"})
        EXPECT_EQ(ReadFile(dir / root), kNew) << root;
}

TEST_F(CliTest, NamesWithControlCharactersStayOnOneLineAndOtherBytesAreLeftAsTheyAre) {
    WriteFile(dir / "wc/CVS/Root", kOld + "\n");
    WriteFile(dir / "wc/new\nline/CVS/Root", kOld + "\n");
    WriteFile(dir / "wc/caf\xe9/.#.t\tab", "x");
    const ProgramResult change = Run({"set-root", "--log", "change.log", kNew, "wc"});
    const ProgramResult clean = Run({"clean", "--log", "clean.log", "wc"});

    EXPECT_EQ(
        Cut(change.out).files,
        (std::vector<std::string>{"Modified: wc/CVS/Root", "Modified: wc/new\\nline/CVS/Root"}));
    EXPECT_EQ(Cut(clean.out).files, std::vector<std::string>{"Deleted: wc/caf\xe9/.#.t\\tab"});
    // The log holds valid UTF-8 only, as the wizard's does.
    EXPECT_NE(ReadFile(dir / "change.log").find("\tModified:\twc/new\\nline/CVS/Root\n"),
              std::string::npos);
    EXPECT_NE(ReadFile(dir / "clean.log").find("\tDeleted:\twc/caf\\xE9/.#.t\\tab\n"),
              std::string::npos);
    EXPECT_FALSE(Exists(dir / "wc/caf\xe9/.#.t\tab"));
}

TEST_F(CliTest, NamesThatDifferNeverShowAlikeOnTheTerminalNorInTheLog) {
    // Each pair: a name holding a control character or bytes that are not UTF-8, and one holding
    // the very text of its escape.
    const std::pair<std::string, std::string> pairs[] = {
        {"a\nb", "a\\nb"}, {"c\x01", "c\\x01"}, {"d\xFF\xFE", "d\\xFF\\xFE"}};
    for (const auto& [odd, escape] : pairs) {
        WriteFile(dir / ("wc/" + odd + "/.#.t"), "x");
        WriteFile(dir / ("wc/" + escape + "/.#.t"), "x");
    }
    const ProgramResult clean = Run({"clean", "--log", "clean.log", "wc"});

    ASSERT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(Cut(clean.out).files,
              (std::vector<std::string>{"Deleted: wc/a\\\\nb/.#.t", "Deleted: wc/a\\nb/.#.t",
                                        "Deleted: wc/c\\\\x01/.#.t", "Deleted: wc/c\\x01/.#.t",
                                        "Deleted: wc/d\\\\xFF\\\\xFE/.#.t",
                                        "Deleted: wc/d\xFF\xFE/.#.t"}));
    const std::string log = ReadFile(dir / "clean.log");
    for (const char* line :
         {"\tDeleted:\twc/a\\nb/.#.t\n", "\tDeleted:\twc/a\\\\nb/.#.t\n",
          "\tDeleted:\twc/d\\xFF\\xFE/.#.t\n", "\tDeleted:\twc/d\\\\xFF\\\\xFE/.#.t\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
}

// ---------------------------------------------------------------------------------------------
// Refusals

// What zendra-cvs says of a NEWROOT that cvs cannot use, after "zendra-cvs: ".
std::string NotACvsRoot(const std::string& why) {
    return "NEWROOT cannot be used by cvs: " + why + "\n" + std::string(texts::CvsRootForms());
}

TEST_F(CliTest, BadOptionsAndRefusedFoldersOrRootsExitWithTwoAndChangeNothing) {
    MakeWorkingCopy();
    MakeDirs(dir / "plain");
    WriteFile(dir / "file.txt", "x");
    MakeDirs(dir / "broken/CVS/Root");
    // A CVS folder that is a link to one elsewhere, whose Root holds a line to be kept secret.
    WriteFile(dir / "elsewhere/CVS/Root", "a line kept secret\n");
    MakeDirs(dir / "linked");
    ASSERT_EQ(symlink((dir / "elsewhere/CVS").c_str(), (dir / "linked/CVS").c_str()), 0);
    // Logs that are links: to a file, and to nothing.
    WriteFile(dir / "precious", "kept\n");
    ASSERT_EQ(symlink((dir / "precious").c_str(), (dir / "planted.log").c_str()), 0);
    ASSERT_EQ(symlink((dir / "nothing").c_str(), (dir / "dangling.log").c_str()), 0);
    MakeDirs(dir / "lower/cvs");
    MakeDirs(dir / "new\nline");
    const std::string kSwapped =
        "wc is a working copy: the new root comes first, then the folder (zendra-cvs set-root "
        "NEWROOT DIR)\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;  // all of standard error, or its start when it ends in "..."
    } cases[] = {
        {{"clean", ""}, "You must define folder for processing\n"},
        {{"clean", "missing"}, "You specifiy not existing folder, please change it:\nmissing\n"},
        {{"clean", "odd\nname"},
         "You specifiy not existing folder, please change it:\nodd\\nname\n"},
        {{"root", "plain"}, "You specify folder not managed by CVS:\nplain/CVS/Root\n"},
        {{"set-root", kNew, "plain"}, "You specify folder not managed by CVS:\nplain/CVS/Root\n"},
        {{"root", "lower"}, "You specify folder not managed by CVS:\nlower/cvs/Root\n"},
        {{"root", "new\nline"}, "You specify folder not managed by CVS:\nnew\\nline/CVS/Root\n"},
        {{"set-root", kNew, "broken"},
         "Cannot read CVSROOT from:\nbroken/CVS/Root\nNot a regular file\n"},
        {{"root", "linked"}, "Cannot read CVSROOT from:\nlinked/CVS/Root\nIs a symbolic link\n"},
        {{"set-root", kNew, "linked"},
         "Cannot read CVSROOT from:\nlinked/CVS/Root\nIs a symbolic link\n"},
        {{"set-root", " \t ", "wc"}, "You must define new CVSROOT\n"},
        {{"set-root", "a\nb", "wc"},
         "a CVSROOT is one line of text: NEWROOT holds a control character\n"},
        {{"set-root", ":pserver:h:/r\tx", "wc"},
         "a CVSROOT is one line of text: NEWROOT holds a control character\n"},
        {{"set-root", "foo bar", "wc"}, NotACvsRoot("the repository path is not absolute")},
        {{"set-root", "-n", " :pserver:anon@new.example.org:x/cvs", "wc"},
         NotACvsRoot("the port is not a number from 1 to 65535")},
        {{"set-root", "--from", kOld, ":ssh:me@new.example.org", "wc"},
         NotACvsRoot("the repository path is missing; cvs 1.12 does not know the method ssh (it "
                     "reads :ext: with CVS_RSH=ssh)")},
        {{"set-root", ":nosuch:new.example.org:/cvs", "wc"},
         NotACvsRoot("the method is none of those cvs knows")},
        {{"set-root", "--from", "", kNew, "wc"}, "--from needs the CVSROOT to replace\n"},
        {{"set-root", "--from", kOld, kNew, "missing"},
         "You specifiy not existing folder, please change it:\nmissing\n"},
        {{"clean", "file.txt"}, "file.txt: Not a directory\n"},
        // A file for DIR is no directory, whatever the command, and whatever it lies in.
        {{"set-root", kNew, "file.txt"}, "file.txt: Not a directory\n"},
        {{"root", "file.txt/"}, "file.txt: Not a directory\n"},
        {{"set-root", "--from", kOld, kNew, "wc/CVS/Root"}, "wc/CVS/Root: Not a directory\n"},
        // The new root and the folder swapped: where the first is a working copy and the second
        // no folder, the refusal says which comes first.
        {{"set-root", "wc", "/srv/cvs"},
         "You specifiy not existing folder, please change it:\n/srv/cvs\nzendra-cvs: " + kSwapped},
        {{"set-root", "-n", "wc", "file.txt"},
         "file.txt: Not a directory\nzendra-cvs: " + kSwapped},
        {{"set-root", "plain", "/srv/cvs"},  // plain is no working copy
         "You specifiy not existing folder, please change it:\n/srv/cvs\n"},
        {{"clean", "--log", "no/such/folder/log", "wc"},
         "cannot write the log no/such/folder/log: No such file or directory\n"},
        {{"clean", "--log", "planted.log", "wc"},
         "cannot write the log planted.log: Is a symbolic link\n"},
        {{"set-root", "--log", "dangling.log", kNew, "wc"},
         "cannot write the log dangling.log: Is a symbolic link\n"},
        {{}, "..."},
        {{"clean"}, "..."},
        // Several folders are taken, each checked before anything is done.
        {{"clean", "wc", "more"}, "You specifiy not existing folder, please change it:\nmore\n"},
        {{"roots", "missing"}, "You specifiy not existing folder, please change it:\nmissing\n"},
        {{"root", "wc", "wc"}, "..."},
        {{"set-root", "--json", "-q", kNew, "wc"}, "..."},
        {{"clean", "--bogus", "wc"}, "..."},
        {{"clean", "-q", "-v", "wc"}, "..."},
        {{"root", "--log", "x", "wc"}, "..."},
        {{"set-root", kNew}, "..."},
        {{"move", "wc"}, "unknown command 'move'\nRun 'zendra-cvs --help' for more information.\n"},
        {{"--version", "frob"},
         "unknown command 'frob'\nRun 'zendra-cvs --help' for more information.\n"},
    };
    const std::string before = TreeState(top);
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& arg : c.args)
            shown += "'" + arg + "' ";
        SCOPED_TRACE(shown);
        const ProgramResult run = Run(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        if (c.err == "...") {
            EXPECT_TRUE(run.err.starts_with("zendra-cvs: ")) << run.err;
            EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
        } else {
            EXPECT_EQ(run.err, "zendra-cvs: " + c.err);
        }
        EXPECT_EQ(TreeState(top), before);
    }
    // What the planted logs lead to was neither written nor made.
    EXPECT_EQ(ReadFile(dir / "precious"), "kept\n");
    EXPECT_FALSE(Exists(dir / "nothing"));
}

TEST_F(CliTest, AnOldRootThatCvsCannotUseIsStillMatchedAndReplaced) {
    MakeWorkingCopy();
    WriteFile(dir / "wc/CVS/Root", "old junk\n");
    WriteFile(dir / "wc/a/CVS/Root", "old junk\n");
    ProgramResult run = Run({"set-root", "-q", kNew, "wc"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(dir / "wc/CVS/Root"), kNew);
    EXPECT_EQ(ReadFile(dir / "wc/a/CVS/Root"), kNew);

    WriteFile(dir / "wc/b/CVS/Root", "other junk\n");
    run = Run({"set-root", "-q", "--from", "other junk\n", "/srv/cvs", "wc"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(dir / "wc/b/CVS/Root"), "/srv/cvs");
    EXPECT_EQ(ReadFile(dir / "wc/CVS/Root"), kNew);
}

// ---------------------------------------------------------------------------------------------
// The dry run and the log

TEST_F(CliTest, ADryRunChangesNothingAndListsWhatTheRealRunThenDoes) {
    struct Case {
        std::string name;
        std::vector<std::string> args;  // without -n and --log
        bool asNobody;
    } cases[] = {
        {"clean", {"clean", "wc"}, false},
        {"change", {"set-root", kNew, "wc"}, false},
        {"clean as nobody", {"clean", "wc"}, true},
        {"change as nobody", {"set-root", kNew, "wc"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.asNobody && !AsNobody(c.name)) continue;
        RemoveTree(dir / "wc");
        std::remove((dir / "dry.log").c_str());
        std::remove((dir / "real.log").c_str());
        MakeWorkingCopy();
        // Files it may and may not change.
        WriteFile(dir / "wc/.#.protected", "x");
        ASSERT_EQ(chmod((dir / "wc/.#.protected").c_str(), 0444), 0);
        WriteFile(dir / "wc/ro/CVS/Root", kOld + "\n");
        ASSERT_EQ(chmod((dir / "wc/ro/CVS/Root").c_str(), 0444), 0);
        WriteFile(dir / "wc/shut/.#.y", "x");
        WriteFile(dir / "wc/shut/CVS/Root", kOld + "\n");
        MakeDirs(dir / "wc/folder/CVS/Root");
        if (c.asNobody) {
            ASSERT_EQ(chmod(top.c_str(), 0777), 0);
            for (const auto& entry : fs::recursive_directory_iterator(dir / "wc"))
                ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNoGroup), 0);
            ASSERT_EQ(chown((dir / "wc").c_str(), kNobody, kNoGroup), 0);
            ASSERT_EQ(chown((dir / "wc/shut").c_str(), 0, 0), 0);           // no deletion there
            ASSERT_EQ(chown((dir / "wc/shut/CVS/Root").c_str(), 0, 0), 0);  // not ours
        }
        ProgramOptions options;
        options.asNobody = c.asNobody;
        std::vector<std::string> dryArgs = c.args, realArgs = c.args;
        dryArgs.insert(dryArgs.begin() + 1, {"-n", "--log", "dry.log"});
        realArgs.insert(realArgs.begin() + 1, {"--log", "real.log"});
        if (c.args[0] == "set-root") {  // the skipped Root files too
            dryArgs.insert(dryArgs.begin() + 1, "-v");
            realArgs.insert(realArgs.begin() + 1, "-v");
        }

        const std::string before = TreeState(dir / "wc");
        const ProgramResult dry = Run(dryArgs, options);
        EXPECT_EQ(TreeState(dir / "wc"), before) << "the dry run changed the tree";
        const ProgramResult real = Run(realArgs, options);

        EXPECT_EQ(dry.status, 1);
        EXPECT_EQ(real.status, 1);
        std::vector<std::string> dryLines = SplitLines(dry.out);
        ASSERT_FALSE(dryLines.empty());
        EXPECT_EQ(dryLines.back(), "Dry run: nothing was changed.");
        dryLines.pop_back();
        EXPECT_EQ(dryLines, SplitLines(real.out));  // the same lines in the same order
        // The same log, which says, as standard output does, that nothing was changed.
        EXPECT_EQ(ReadFile(dir / "dry.log"),
                  ReadFile(dir / "real.log") + "\nDry run: nothing was changed.");
        // Both met errors: the folder's own Root is left for the same command run again.
        const std::string err = c.args[0] == "set-root" ? kOwnRootKept : "";
        EXPECT_EQ(dry.err, err);
        EXPECT_EQ(real.err, err);
        // The real run did change what it listed.
        const std::string out = real.out;
        if (c.args[0] == "clean") {
            EXPECT_NE(out.find("Deleted: wc/a/.#.x\n"), std::string::npos) << out;
            EXPECT_NE(out.find("Error: wc/.#.protected: File is read-only\n"), std::string::npos);
            EXPECT_FALSE(Exists(dir / "wc/a/.#.x"));
        } else {
            EXPECT_NE(out.find("Modified: wc/ro/CVS/Root\n"), std::string::npos) << out;
            EXPECT_NE(out.find("Error: wc/folder/CVS/Root: Not a regular file\n"),
                      std::string::npos);
            EXPECT_EQ(ReadFile(dir / "wc/ro/CVS/Root"), kNew);
        }
        if (c.asNobody) {
            EXPECT_NE(out.find(c.args[0] == "clean"
                                   ? "Error: wc/shut/.#.y: Permission denied\n"
                                   : "Error: wc/shut/CVS/Root: Operation not permitted\n"),
                      std::string::npos)
                << out;
        }
    }
    SkipCasesNotRun();
}

TEST_F(CliTest, TheLogFileIsTheWizardsLogOfTheSameRun) {
    // A tree where every kind of line shows: folders, changes, skips, errors, odd names.
    auto makeTree = [&] {
        WriteFile(dir / "wc/CVS/Root", kOld + "\n");
        for (const char* module : {"m1", "m2/sub", "new\nline", "caf\xe9"})
            WriteFile(dir / ("wc/" + std::string(module) + "/CVS/Root"), kOld + "\n");
        WriteFile(dir / "wc/crlf/CVS/Root", kOld + "\r\n");
        WriteFile(dir / "wc/other/CVS/Root", kOther + "\n");
        MakeDirs(dir / "wc/folder/CVS/Root");
        for (const char* temp : {".#.a.c.1.2", "m1/.#.b", "caf\xe9/.#.\xff", "m2/sub/CVS/.#.e"})
            WriteFile(dir / ("wc/" + std::string(temp)), "x");
        WriteFile(dir / "wc/.#.protected", "x");
        ASSERT_EQ(chmod((dir / "wc/.#.protected").c_str(), 0444), 0);
    };
    makeTree();

    // The change of root: the wizard from kOld to kNew, then the program back, on the same tree:
    // the same folders listed in the same order, the same files changed.
    WizardRun wizard;
    const std::string wizardLog = wizard.Run(Operation::kChangeRoot, dir / "wc", kNew);
    ASSERT_NE(wizardLog.find("Modified"), std::string::npos) << wizardLog;
    // The Root that is a folder left the folder's own Root as it was: the way back names kNew.
    const ProgramResult back =
        Run({"set-root", "--from", kNew, "--log", "change.log", kOld, dir / "wc"});
    EXPECT_EQ(back.status, 1);  // the Root that is a folder
    // The wizard's pane, its lines ended as lines end on this system.
    EXPECT_EQ(ReadFile(dir / "change.log"), WithSystemLineEnds(wizardLog));
    EXPECT_EQ(ReadFile(dir / "change.log").find('\r'), std::string::npos);
    EXPECT_EQ(ReadFile(dir / "wc/m2/sub/CVS/Root"), kOld);

    // The cleanup: the program's dry run, then the wizard's real run, on the same tree. (That the
    // program's real run logs what its dry run does is shown above.)
    const ProgramResult dry = Run({"clean", "-n", "--log", "clean.log", dir / "wc"});
    WizardRun cleaner;
    const std::string cleanLog = cleaner.Run(Operation::kCleanTemporaries, dir / "wc");
    ASSERT_NE(cleanLog.find("Deleted"), std::string::npos) << cleanLog;
    EXPECT_EQ(ReadFile(dir / "clean.log"),
              WithSystemLineEnds(cleanLog) + "\nDry run: nothing was changed.");
    EXPECT_EQ(dry.status, 1);  // the protected temporary
}

// ---------------------------------------------------------------------------------------------
// Signals

// A tree big enough that its run outlasts the output a pipe holds: 3,000 packages, each with its
// CVS/Root and a temporary file.
void MakePackages(const std::string& root) {
    WriteFile(root + "/CVS/Root", kOld + "\n");
    for (int i = 0; i < 3000; ++i) {
        const std::string package =
            root + "/category" + std::to_string(i / 100) + "/package" + std::to_string(i);
        WriteFile(package + "/CVS/Root", kOld + "\n");
        WriteFile(package + "/.#.Makefile.1.3", "x");
    }
}

// What a stopped or killed run left: how many Root files hold the new root, how many temporary
// files are left, and what must never be: a Root holding anything but the old or new root, or a
// temporary file of a rewrite.
struct Left {
    int newRoots = 0, temporaries = 0;
    std::vector<std::string> wrong;
};

Left Inspect(const std::string& root) {
    Left left;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        const std::string path = entry.path().string();
        if (name == "Root") {
            const std::string content = ReadFile(path);
            if (content == kNew) {
                ++left.newRoots;
            } else if (content != kOld + "\n") {
                left.wrong.push_back(path + " holds [" + content + "]");
            }
        } else if (name.starts_with(".#.Root.")) {
            left.wrong.push_back(path + " left behind");
        } else if (name.starts_with(".#.")) {
            ++left.temporaries;
        }
    }
    return left;
}

int CountStarting(const std::string& text, const std::string& start) {
    int count = 0;
    for (const std::string& line : SplitLines(text))
        count += line.starts_with(start);
    return count;
}

// Starts the program with a standard output pipe of one page, and waits until it tells a file it
// acted on: the program is then held in the middle of its run, whatever the speed of the machine,
// for the pipe fills again with what it tells next.
std::unique_ptr<Program> StartHeld(const std::vector<std::string>& args, const std::string& dir) {
    ProgramOptions options;
    options.workDir = dir;
    options.stdoutPipeBytes = 4096;
    std::vector<std::string> argv = args;
    argv.insert(argv.begin(), kProgram);
    auto program = std::make_unique<Program>(argv, options);
    // Held once it has told a file it acted on: it then writes far more than the pipe takes,
    // which nothing reads until the test finishes it, however its writes fill the pipe.
    EXPECT_TRUE(program->ReadUntil(
        [&] {
            return program->out.find("Modified: ") != std::string::npos ||
                   program->out.find("Deleted: ") != std::string::npos;
        },
        60s))
        << "no file was told of";
    return program;
}

// A folder for those big trees in memory where there is one: a change of root ends by making its
// writes durable, which on a disk takes as long as the disk has writes pending.
std::string InMemory() {
    return fs::is_directory("/dev/shm") ? "/dev/shm" : "";
}

TEST_F(CliTest, ASignalStopsTheRunLikeTheWizardsStopAndTheSummaryIsPrinted) {
    const TempDir memory(InMemory());
    struct Case {
        const char* command;
        int signal;
    } cases[] = {{"set-root", SIGINT}, {"set-root", SIGTERM}, {"clean", SIGINT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + strsignal(c.signal));
        RemoveTree(memory / "tree");
        MakePackages(memory / "tree");
        const bool change = std::string(c.command) == "set-root";
        std::vector<std::string> args = {c.command, "--log", "run.log", "tree"};
        if (change) args.insert(args.begin() + 3, kNew);

        std::unique_ptr<Program> program = StartHeld(args, memory.path());
        ASSERT_EQ(kill(program->pid(), c.signal), 0);
        const int status = program->Finish();

        EXPECT_EQ(status, 130);
        const Report report = Cut(program->out);
        const int acted = CountStarting(program->out, change ? "Modified: " : "Deleted: ");
        // Standard output and the log say the run stopped; neither says it finished.
        EXPECT_EQ(report.summary,
                  change ? ChangeSummary(acted, 0, 0, true) : CleanSummary(acted, 0, true));
        const std::string log = ReadFile(memory / "run.log");
        const std::string counts = change ? "\n\t0 files skipped\n\t0 errors" : "\n\t0 errors";
        EXPECT_TRUE(log.ends_with("\nStopped.\n\t" + std::to_string(acted) +
                                  (change ? " files processed" : " files deleted") + counts))
            << log.substr(log.size() - std::min<size_t>(log.size(), 100));
        EXPECT_EQ(log.find("Finished."), std::string::npos);
        EXPECT_EQ(program->err,
                  "zendra-cvs: stopped before the end; the same command run again finishes the "
                  "job\n");
        const Left left = Inspect(memory / "tree");
        EXPECT_EQ(left.wrong, std::vector<std::string>{});
        EXPECT_GT(acted, 0);
        if (change) {
            EXPECT_EQ(left.newRoots, acted);
            EXPECT_LT(acted, 3000) << "the run was not stopped";
            EXPECT_EQ(ReadFile(memory / "tree/CVS/Root"), kOld + "\n");  // the own Root stays
        } else {
            EXPECT_EQ(left.temporaries, 3000 - acted);
            EXPECT_GT(left.temporaries, 0) << "the run was not stopped";
        }
    }
}

TEST_F(CliTest, AProgramKilledMidRunLeavesALogHoldingEveryLineStandardOutputShowed) {
    // Far fewer lines than a log gathers before it writes for want of room, among many other
    // files: a run mostly held on a full pipe or still walking when the program is killed (a fast
    // machine may finish it first), whose log holds only what it wrote on its own.
    const TempDir memory(InMemory());
    for (int folder = 0; folder < 100; ++folder) {
        const std::string path = memory / ("tree/f" + std::to_string(folder));
        MakeDirs(path);
        for (int file = 0; file < 1500; ++file) {
            const int fd = open((path + "/file" + std::to_string(file)).c_str(),
                                O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            close(fd);
        }
    }
    for (const char* jobs : {"1", "16"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        for (int folder = 0; folder < 100; ++folder) {
            for (int file = 0; file < 5; ++file)
                WriteFile(
                    memory / ("tree/f" + std::to_string(folder) + "/.#.t" + std::to_string(file)),
                    "x");
        }
        std::unique_ptr<Program> program =
            StartHeld({"clean", "-j", jobs, "--log", "run.log", "tree"}, memory.path());
        ASSERT_EQ(kill(program->pid(), SIGKILL), 0);
        program->Finish();

        const std::string log = ReadFile(memory / "run.log");
        int shown = 0;
        // Whole lines only: the program may have been killed in the middle of a write.
        const std::string shownLines = program->out.substr(0, program->out.rfind('\n') + 1);
        for (const std::string& line : SplitLines(shownLines)) {
            if (!line.starts_with("Deleted: ")) continue;
            ++shown;
            const std::string logged = "\tDeleted:\t" + line.substr(9) + "\n";
            EXPECT_NE(log.find(logged), std::string::npos) << line << " is not in the log";
        }
        EXPECT_GT(shown, 0);
    }
}

TEST_F(CliTest, ASecondSignalEndsTheProgramAtOnceAndLeavesNoRootHalfWritten) {
    const TempDir memory(InMemory());
    MakePackages(memory / "tree");
    std::unique_ptr<Program> program = StartHeld({"set-root", kNew, "tree"}, memory.path());
    ASSERT_EQ(kill(program->pid(), SIGINT), 0);
    ASSERT_TRUE(program->WaitForDelivery(SIGINT, 30s));
    ASSERT_EQ(kill(program->pid(), SIGINT), 0);
    const int status = program->Finish();

    EXPECT_EQ(status, 130);
    EXPECT_EQ(program->out.find("Finished."), std::string::npos) << "it did not end at once";
    const Left left = Inspect(memory / "tree");
    EXPECT_EQ(left.wrong, std::vector<std::string>{});
    EXPECT_LT(left.newRoots, 3000);
}

// ---------------------------------------------------------------------------------------------
// The progress line

// What a terminal shows of text: each line as the cursor left it, a carriage return taking it
// back to the start of its line; blanks at the ends dropped.
std::vector<std::string> Screen(const std::string& text) {
    std::vector<std::string> screen;
    std::string line;
    size_t column = 0;
    for (char c : text) {
        if (c == '\n') {
            line.erase(line.find_last_not_of(' ') + 1);
            screen.push_back(line);
            line.clear();
            column = 0;
        } else if (c == '\r') {
            column = 0;
        } else {
            if (column < line.size()) {
                line[column] = c;
            } else {
                line += c;
            }
            ++column;
        }
    }
    line.erase(line.find_last_not_of(' ') + 1);
    screen.push_back(line);
    return screen;
}

TEST_F(CliTest, TheProgressLineShowsOnATerminalOnlyAndIsErasedAtTheEnd) {
    const int pty = posix_openpt(O_RDWR | O_NOCTTY);
    if (pty < 0) GTEST_SKIP() << "no pseudo-terminal to be had here";
    close(pty);
    MakePackages(dir / "tree");
    const ProgramResult piped = Run({"clean", "-n", "tree"});
    EXPECT_EQ(piped.err, "");  // no terminal, no progress

    ProgramOptions errOnly;
    errOnly.stderrTerminal = true;
    const ProgramResult shown = Run({"clean", "-n", "tree"}, errOnly);
    EXPECT_EQ(shown.out, piped.out);
    EXPECT_NE(shown.terminal.find(" folders, "), std::string::npos) << shown.terminal;
    EXPECT_EQ(Screen(shown.terminal), std::vector<std::string>{""}) << "not erased";

    // Standard output on the same terminal: every line whole, no progress left on the screen.
    ProgramOptions both = errOnly;
    both.stdoutTerminal = true;
    const ProgramResult shared = Run({"clean", "-n", "tree"}, both);
    std::vector<std::string> screen = Screen(shared.terminal);
    ASSERT_FALSE(screen.empty());
    EXPECT_EQ(screen.back(), "");
    screen.pop_back();
    EXPECT_EQ(screen, SplitLines(piped.out));

    ProgramOptions quiet = errOnly;
    EXPECT_EQ(Run({"clean", "-n", "-q", "tree"}, quiet).terminal, "");
}

// ---------------------------------------------------------------------------------------------
// A read-only file system

TEST_F(CliTest, OnAReadOnlyFileSystemTheDryRunForeseesWhatTheRealRunMeets) {
    // A tmpfs of our own, in a mount namespace of this test process alone.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no mount namespace to be had here";
    const std::string mountPoint = dir / "ro";
    MakeDirs(mountPoint);
    ASSERT_EQ(mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=1m"), 0);
    WriteFile(mountPoint + "/wc/CVS/Root", kOld + "\n");
    WriteFile(mountPoint + "/wc/.#.x", "x");
    ASSERT_EQ(mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);

    struct Case {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"clean", "ro/wc"}, "Error: ro/wc/.#.x: Read-only file system"},
        {{"set-root", kNew, "ro/wc"}, "Error: ro/wc/CVS/Root: Read-only file system"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> dryArgs = c.args;
        dryArgs.insert(dryArgs.begin() + 1, "-n");
        const ProgramResult dry = Run(dryArgs), real = Run(c.args);
        EXPECT_EQ(real.status, 1);
        EXPECT_EQ(dry.status, 1);
        EXPECT_EQ(SplitLines(real.out).front(), c.error) << real.out;
        EXPECT_EQ(dry.out, real.out + "Dry run: nothing was changed.\n");
    }
    umount2(mountPoint.c_str(), MNT_DETACH);
}

// ---------------------------------------------------------------------------------------------
// A real working copy made by the cvs client

TEST_F(CliTest, ACheckoutMovedToANewRootIsPreviewedChangedAndUpdatedByCvs) {
    if (std::system("command -v cvs >/dev/null 2>&1") != 0) GTEST_SKIP() << "no cvs client";
    const std::string repo = dir / "repo", moved = dir / "moved";
    WriteFile(dir / "src/a.c", "int a;\n");
    WriteFile(dir / "src/lib/b.c", "int b;\n");
    ASSERT_EQ(Sh("cd '" + top + "' && cvs -Q -d '" + repo + "' init && cd src && cvs -Q -d '" +
                 repo + "' import -m start mod vendor start && cd .. && cvs -Q -d '" + repo +
                 "' checkout mod 2>&1"),
              "");
    WriteFile(dir / "mod/.#.a.c.1.1", "merge leftover");
    ASSERT_EQ(rename(repo.c_str(), moved.c_str()), 0);
    EXPECT_EQ(Run({"root", "mod"}).out, repo + "\n");

    const std::string before = TreeState(dir / "mod");
    const ProgramResult preview = Run({"set-root", "-n", moved, "mod"});
    EXPECT_EQ(preview.status, 0);
    EXPECT_EQ(TreeState(dir / "mod"), before);
    const ProgramResult change = Run({"set-root", moved, "mod"});
    EXPECT_EQ(change.status, 0);
    EXPECT_EQ(Cut(change.out), (Report{{"Modified: mod/CVS/Root", "Modified: mod/lib/CVS/Root"},
                                       ChangeSummary(2, 0, 0)}))
        << change.out << change.err;
    EXPECT_EQ(preview.out, change.out + "Dry run: nothing was changed.\n");
    EXPECT_EQ(Run({"root", "mod"}).out, moved + "\n");
    EXPECT_EQ(Cut(Run({"clean", "mod"}).out).files,
              std::vector<std::string>{"Deleted: mod/.#.a.c.1.1"});

    // cvs reads the rewritten Root files and reaches the repository at its new place.
    EXPECT_EQ(Sh("cd '" + top + "/mod' && cvs -Q update 2>&1"), "");
    WriteFile(dir / "mod/lib/b.c", "int b = 2;\n");
    EXPECT_EQ(Sh("cd '" + top + "/mod' && cvs -Q commit -m change 2>&1 >/dev/null"), "");
    EXPECT_EQ(Sh("cd '" + top + "' && cvs -Q -d '" + moved + "' checkout -d again mod 2>&1"), "");
    EXPECT_EQ(ReadFile(dir / "again/lib/b.c"), "int b = 2;\n");
}

// ---------------------------------------------------------------------------------------------
// The program itself

// The options, commands and exit statuses that a text names.
std::set<std::string> Named(const std::string& text) {
    std::set<std::string> names;
    static const std::regex option(R"((^|[\s\[|(,])(--?[a-z][a-z-]*))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it)
        names.insert((*it)[2]);
    return names;
}

TEST(CliProgram, HelpAndManualPageNameTheSameCommandsOptionsAndExitStatuses) {
    std::string help;
    for (std::vector<std::string> args : {std::vector<std::string>{"--help"},
                                          {"root", "--help"},
                                          {"set-root", "--help"},
                                          {"clean", "--help"},
                                          {"roots", "--help"}}) {
        args.insert(args.begin(), kProgram);
        const ProgramResult run = RunProgram(args);
        EXPECT_EQ(run.status, 0);
        help += run.out;
    }
    std::string manual = ReadFile(ZENDRA_CVS_MANUAL);
    ASSERT_FALSE(manual.empty());
    manual = std::regex_replace(manual, std::regex(R"((^|\n)\.\\".*)"), "");  // comments
    manual = std::regex_replace(manual, std::regex(R"(\\f[BIRP])"), "");
    manual = std::regex_replace(manual, std::regex(R"(\\-)"), "-");

    EXPECT_EQ(Named(help), Named(manual));
    for (const char* command : {"root", "set-root", "clean", "roots"}) {
        EXPECT_NE(help.find("\n  " + std::string(command) + " "), std::string::npos) << command;
        EXPECT_NE(manual.find("zendra-cvs " + std::string(command)), std::string::npos) << command;
    }
    for (const char* status : {"0", "1", "2", "130"}) {
        EXPECT_NE(help.find(std::string(status) + " "), std::string::npos) << status;
        EXPECT_NE(manual.find(".B " + std::string(status) + "\n"), std::string::npos) << status;
    }
    EXPECT_EQ(RunProgram({kProgram, "--version"}).out,
              std::string("zendra-cvs ") + kVersion + "\n");
}

TEST(CliProgram, EachCommandsHelpOffersOnlyWhatTheCommandUses) {
    struct Case {
        std::string command;
        std::set<std::string> options;
        std::vector<std::string> says, saysNot;
    } cases[] = {
        {"root", {"-h", "--help", "--json"}, {"DIR"}, {"Output", "SIGINT", "Finished.", "130"}},
        {"set-root",
         {"-h", "--help", "--from", "-n", "--dry-run", "-q", "--quiet", "-v", "--verbose", "--log",
          "-j", "--jobs", "--json"},
         {"Modified: PATH", "Skipped: PATH", "Unchanged: PATH", "Stopped.",
          "Dry run: nothing was changed.", "130"},
         {"Deleted: PATH"}},
        {"roots",
         {"-h", "--help", "-j", "--jobs", "--json"},
         {"DIR", "Error: PATH: REASON", "130"},
         {"Modified", "Skipped", "NEWROOT", "Finished."}},
        {"clean",
         {"-h", "--help", "-n", "--dry-run", "-q", "--quiet", "-v", "--verbose", "--log", "-j",
          "--jobs", "--merge-backups", "--json"},
         {"Deleted: PATH", "Kept: PATH", "Stopped.", "Dry run: nothing was changed.", "130"},
         {"Modified", "Skipped", "NEWROOT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const ProgramResult run = RunProgram({kProgram, c.command, "--help"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(Named(run.out), c.options) << run.out;
        for (const std::string& text : c.says)
            EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
        for (const std::string& text : c.saysNot)
            EXPECT_EQ(run.out.find(text), std::string::npos) << text << "\n" << run.out;
    }
}

TEST(CliProgram, EveryHelpEndsByNamingTheManualPage) {
    // The page named is the manual page itself: zendra-cvs, in section 1.
    EXPECT_NE(ReadFile(ZENDRA_CVS_MANUAL).find(".TH ZENDRA\\-CVS 1 "), std::string::npos);
    for (std::vector<std::string> args : {std::vector<std::string>{"--help"},
                                          {"-h"},
                                          {"root", "--help"},
                                          {"set-root", "--help"},
                                          {"clean", "-h"}}) {
        args.insert(args.begin(), kProgram);
        SCOPED_TRACE(args[1] + " " + args.back());
        const ProgramResult run = RunProgram(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.out.ends_with("\nSee zendra-cvs(1) for the whole story.\n")) << run.out;
    }
}

TEST(CliProgram, NeedsNoQtLibrary) {
    const std::string needed = Sh("readelf -d '" + kProgram + "'");
    ASSERT_NE(needed.find("NEEDED"), std::string::npos) << needed;
    EXPECT_EQ(needed.find("libQt"), std::string::npos) << needed;
}

}  // namespace
}  // namespace zendra::test
