// zendra-cvs over many checkouts, as configuration management runs it: JSON Lines, the roots a
// tree holds, several old roots and folders in one run, and a second identical run that changes
// nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine.h"
#include "system_texts.h"
#include "test.h"

namespace zendra::test {
namespace {

const std::string kProgram = ZENDRA_CVS_PATH;
const std::string kA = ":pserver:anon@old.example.org:/cvs";
const std::string kB = ":pserver:anon@old.example.org:/cvs/";
const std::string kC = ":pserver:anon@old.example.org:2401/cvs";
const std::string kNew = ":ext:me@new.example.org:/srv/cvs";

class ManyTest : public ::testing::Test {
protected:
    ProgramResult Run(std::vector<std::string> args) {
        args.insert(args.begin(), kProgram);
        ProgramOptions options;
        options.workDir = top;
        return RunProgram(args, options);
    }

    // The lines of out but its last, sorted (the walk lists each folder in the file system's
    // order), then the last as it is.
    static std::vector<std::string> Sorted(const std::string& out) {
        std::vector<std::string> lines = SplitLines(out);
        if (lines.empty()) return lines;
        std::sort(lines.begin(), lines.end() - 1);
        return lines;
    }

    // Each JSON line of out parsed by Python's json module, each file's path or root given back
    // as its bytes (its base64 field where it has one), in hexadecimal: "path 772f...". Where a
    // line is no JSON, what Python says of it.
    std::string Decoded(const std::string& out) {
        WriteFile(dir / "out.jsonl", out);
        const char* script =
            "import base64, json, sys\n"
            "for line in open(sys.argv[1], encoding='utf-8'):\n"
            "    o = json.loads(line)\n"
            "    for key in ('path', 'root', 'example'):\n"
            "        if key in o:\n"
            "            b = base64.b64decode(o[key + '_base64']) if key + '_base64' in o "
            "else o[key].encode('utf-8')\n"
            "            print(key, b.hex())\n";
        return RunProgram({"/usr/bin/python3", "-c", script, dir / "out.jsonl"}).out;
    }

    static std::string Hex(std::string_view bytes) {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string hex;
        for (const char c : bytes) {
            hex += kDigits[static_cast<unsigned char>(c) >> 4];
            hex += kDigits[c & 15];
        }
        return hex;
    }

    TempDir dir;
    const std::string& top = dir.path();
};

// wc: own root kA, a/ in CR LF, b/ another root, two temporary files.
void MakeWorkingCopy(const std::string& wc) {
    WriteFile(wc + "/CVS/Root", kA + "\n");
    WriteFile(wc + "/CVS/Entries", "/main.c/1.2///\n");
    WriteFile(wc + "/a/CVS/Root", kA + "\r\n");
    WriteFile(wc + "/b/CVS/Root", kC + "\n");
    WriteFile(wc + "/.#.main.c.1.2", "x");
    WriteFile(wc + "/a/.#.x", "x");
}

std::string FileLine(const char* kind, const std::string& path, const char* verdict,
                     const std::string& reason = "") {
    const bool changed = std::string(verdict) == "modified" || std::string(verdict) == "deleted";
    return std::string("{\"type\":\"file\",\"kind\":\"") + kind + "\",\"path\":\"" + path +
           "\",\"verdict\":\"" + verdict + "\",\"changed\":" + (changed ? "true" : "false") +
           ",\"reason\":" + (reason.empty() ? "null" : "\"" + reason + "\"") + "}";
}

TEST_F(ManyTest, JsonLinesGiveEveryFileThenTheSummaryTheSameAtAnyJobs) {
    const std::string folderEntry = "{\"path\":\"wc\",\"old_roots\":[{\"root\":\"" + kA + "\"}]}";
    const std::string setRootSummary =
        "{\"type\":\"summary\",\"version\":1,\"command\":\"set-root\",\"dry_run\":%s,"
        "\"folders\":[" +
        folderEntry + "],\"old_roots\":[{\"root\":\"" + kA + "\"}],\"new_root\":\"" + kNew +
        "\",\"counts\":{\"modified\":2,\"unchanged\":0,\"skipped\":1,\"errors\":%d},"
        "\"stopped\":false,\"changed\":true,\"exit_status\":%d,\"message\":null}";
    auto format = [](std::string text, const char* dry, int errors, int status) {
        text.replace(text.find("%s"), 2, dry);
        text.replace(text.find("%d"), 2, std::to_string(errors));
        text.replace(text.find("%d"), 2, std::to_string(status));
        return text;
    };
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> lines;  // all but the last sorted
        int status;
    } cases[] = {
        {{"set-root", "--json", kNew, "wc"},
         {FileLine("root", "wc/CVS/Root", "modified"),
          FileLine("root", "wc/a/CVS/Root", "modified"),
          FileLine("root", "wc/b/CVS/Root", "skipped"), format(setRootSummary, "false", 0, 0)},
         0},
        // A dry run tells what would change; a Root that is a folder is an error of kind root.
        {{"set-root", "--json", "-n", kNew, "wc"},
         {FileLine("root", "wc/CVS/Root", "modified"),
          FileLine("root", "wc/a/CVS/Root", "modified"),
          FileLine("root", "wc/b/CVS/Root", "skipped"), format(setRootSummary, "true", 0, 0)},
         0},
        {{"clean", "--json", "wc"},
         {FileLine("temporary", "wc/.#.main.c.1.2", "deleted"),
          FileLine("temporary", "wc/a/.#.x", "deleted"),
          "{\"type\":\"summary\",\"version\":1,\"command\":\"clean\",\"dry_run\":false,"
          "\"folders\":[{\"path\":\"wc\"}],\"counts\":{\"deleted\":2,\"errors\":0},"
          "\"stopped\":false,\"changed\":true,\"exit_status\":0,\"message\":null}"},
         0},
        {{"root", "--json", "wc"},
         {"{\"type\":\"summary\",\"version\":1,\"command\":\"root\",\"folders\":[{\"path\":\"wc\"}]"
          ","
          "\"root\":\"" +
          kA +
          "\",\"counts\":{\"errors\":0},\"changed\":false,\"exit_status\":0,\"message\":null}"},
         0},
        // A refusal is the summary alone, with the words standard error has.
        {{"set-root", "--json", kNew, "wc", "nothing"},
         {"{\"type\":\"summary\",\"version\":1,\"command\":\"set-root\",\"dry_run\":false,"
          "\"folders\":[{\"path\":\"wc\",\"old_roots\":[]}],\"old_roots\":[],\"new_root\":null,"
          "\"counts\":{\"modified\":0,\"unchanged\":0,\"skipped\":0,\"errors\":0},"
          "\"stopped\":false,\"changed\":false,\"exit_status\":2,\"message\":\"You specifiy not "
          "existing folder, please change it:\\nnothing\"}"},
         2},
    };
    for (const Case& c : cases) {
        for (const char* jobs : {"1", "16"}) {
            std::vector<std::string> args = c.args;
            if (args[0] != "root") args.insert(args.begin() + 1, {"-j", jobs});
            SCOPED_TRACE(args[0] + " " + args[1] + " -j " + jobs);
            RemoveTree(dir / "wc");
            MakeWorkingCopy(dir / "wc");
            const ProgramResult run = Run(args);
            EXPECT_EQ(run.status, c.status) << run.err;
            EXPECT_EQ(Sorted(run.out), c.lines) << run.out;
            // The own Root last, as the human output has it.
            if (c.lines.size() > 1 && c.lines[0] == FileLine("root", "wc/CVS/Root", "modified")) {
                EXPECT_EQ(SplitLines(run.out)[2], c.lines[0]);
            }
        }
    }

    // A folder that cannot be walked is of kind folder; the run fails with status 1.
    RemoveTree(dir / "wc");
    MakeWorkingCopy(dir / "wc");
    MakeDirs(dir / "wc/d/CVS/Root");
    const ProgramResult failed = Run({"set-root", "--json", kNew, "wc"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.out.find(FileLine("root", "wc/d/CVS/Root", "error", "Not a regular file")),
              std::string::npos)
        << failed.out;
    // The own Root keeps the old root, so that the same command run again finishes the job.
    EXPECT_TRUE(failed.out.ends_with(
        "\"changed\":true,\"exit_status\":1,\"message\":\"not every Root or Repository file could "
        "be rewritten, so the folder's own Root keeps the old root; the same command run again "
        "finishes the job\"}\n"))
        << failed.out;
    EXPECT_EQ(failed.out.find("\"wc/CVS/Root\""), std::string::npos) << failed.out;

    // --json leaves no room for the human output's options.
    for (const char* option : {"-q", "-v"})
        EXPECT_EQ(Run({"set-root", "--json", option, kNew, "wc"}).status, 2) << option;
}

TEST_F(ManyTest, PathsAndRootsThatAreNotUtf8KeepTheirBytesInBase64) {
    // Controls and a backslash in valid UTF-8 are JSON escapes; bytes that are not UTF-8 show as
    // the log shows them, with the bytes in base64 beside.
    const std::string odd[] = {"tab\there", "back\\slash", "caf\xC3\xA9", "caf\xE9", "\xFF\n"};
    for (const std::string& name : odd)
        WriteFile(dir / ("wc/" + name + "/.#.t"), "x");
    const ProgramResult clean = Run({"clean", "--json", "wc"});
    ASSERT_EQ(clean.status, 0) << clean.err;
    std::vector<std::string> expected;
    for (const std::string& name : odd)
        expected.push_back("path " + Hex("wc/" + name + "/.#.t"));
    std::vector<std::string> decoded = SplitLines(Decoded(clean.out));
    std::sort(decoded.begin(), decoded.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(decoded, expected);
    EXPECT_NE(
        clean.out.find("\"path\":\"wc/caf\\\\xE9/.#.t\",\"path_base64\":\"d2MvY2Fm6S8uIy50\""),
        std::string::npos)
        << clean.out;
    EXPECT_NE(clean.out.find("\"path\":\"wc/tab\\there/.#.t\","), std::string::npos);

    // A root that is not UTF-8, through roots and set-root --from.
    RemoveTree(dir / "wc");
    WriteFile(dir / "wc/CVS/Root", "/srv/caf\xE9\n");
    const ProgramResult roots = Run({"roots", "--json", "wc"});
    EXPECT_EQ(Decoded(roots.out),
              "root " + Hex("/srv/caf\xE9") + "\nexample " + Hex("wc/CVS/Root") + "\n");
    const ProgramResult change = Run({"set-root", "--json", "--from", "/srv/caf\xE9", kNew, "wc"});
    EXPECT_EQ(change.status, 0) << change.err;
    EXPECT_NE(change.out.find("\"old_roots\":[{\"root\":\"/srv/caf\\\\xE9\",\"root_base64\":"
                              "\"L3Nydi9jYWbp\"}]"),
              std::string::npos)
        << change.out;
}

// Lines for files sorted, then the summary from "Finished." (or "Stopped.") on, as it is.
std::vector<std::string> Cut(const std::string& out) {
    std::vector<std::string> lines = SplitLines(out);
    const auto summary = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line == "Finished." || line == "Stopped.";
    });
    std::sort(lines.begin(), summary);
    return lines;
}

struct timespec ModifiedAt(const std::string& path) {
    struct stat status {};
    stat(path.c_str(), &status);
    return status.st_mtim;
}

// A run of the engine as the wizard makes it: the chosen folder's own root replaced by newRoot.
Counts WizardCounts(const std::string& folder, const std::string& newRoot) {
    struct Quiet : Observer {
        void OnFolder(std::string_view) override {}
        void OnVerdict(zendra::Verdict, std::string_view, const std::error_code&) override {}
        bool ShouldStop() override { return false; }
    } quiet;
    Engine engine;
    Job job;
    job.operation = Operation::kChangeRoot;
    if (engine.TakeFolder(job, folder)) return {};
    engine.ReadCurrentRoot(job);
    if (engine.TakeNewRoot(job, newRoot)) return {};
    return engine.Run(job, quiet).counts;
}

TEST_F(ManyTest, ASecondIdenticalRunChangesNothingAndLeavesTheRootsTimesAlone) {
    // Roots that hold the new root already: exactly, with a line end, with more after a NUL
    // byte, and read-only.
    MakeWorkingCopy(dir / "wc");
    WriteFile(dir / "wc/same/CVS/Root", kNew);
    WriteFile(dir / "wc/line/CVS/Root", kNew + "\n");
    WriteFile(dir / "wc/nul/CVS/Root", kNew + std::string(1, '\0') + "x");
    WriteFile(dir / "wc/locked/CVS/Root", kNew);
    ASSERT_EQ(chmod((dir / "wc/locked/CVS/Root").c_str(), 0444), 0);
    const std::vector<std::string> change = {"set-root", "-v", kNew, "wc"};
    const auto Unchanged = [](const char* folder) {
        return std::string("Unchanged: wc/") + folder + "CVS/Root";
    };

    // The first run replaces the own root kA. The Roots whose bytes are kNew are unchanged,
    // though their first line is another root; those with more bytes are another root.
    ProgramResult run = Run(change);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Cut(run.out),
              (std::vector<std::string>{"Modified: wc/CVS/Root", "Modified: wc/a/CVS/Root",
                                        "Skipped: wc/b/CVS/Root", "Skipped: wc/line/CVS/Root",
                                        "Skipped: wc/nul/CVS/Root", Unchanged("locked/"),
                                        Unchanged("same/"), "Finished.", "2 files processed",
                                        "3 files skipped", "2 files unchanged", "0 errors"}));

    // The second: the own root is kNew now. A Root whose bytes are kNew is left; one with more
    // bytes is rewritten to kNew alone.
    const std::string untouched = dir / "wc/same/CVS/Root";
    const timespec long_ago[2] = {{946684800, 0}, {946684800, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, untouched.c_str(), long_ago, 0), 0);
    const ino_t inode = [&] {
        struct stat status {};
        stat(untouched.c_str(), &status);
        return status.st_ino;
    }();
    run = Run(change);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(
        Cut(run.out),
        (std::vector<std::string>{
            "Modified: wc/line/CVS/Root", "Modified: wc/nul/CVS/Root", "Skipped: wc/b/CVS/Root",
            Unchanged(""), Unchanged("a/"), Unchanged("locked/"), Unchanged("same/"), "Finished.",
            "2 files processed", "1 files skipped", "4 files unchanged", "0 errors"}));

    // The third changes nothing, and says so in JSON; the Roots keep their times and inodes.
    const std::string before = TreeState(dir / "wc");
    run = Run(change);
    EXPECT_EQ(Cut(run.out),
              (std::vector<std::string>{"Skipped: wc/b/CVS/Root", Unchanged(""), Unchanged("a/"),
                                        Unchanged("line/"), Unchanged("locked/"), Unchanged("nul/"),
                                        Unchanged("same/"), "Finished.", "0 files processed",
                                        "1 files skipped", "6 files unchanged", "0 errors"}));
    run = Run({"set-root", "--json", kNew, "wc"});
    EXPECT_NE(run.out.find(FileLine("root", "wc/same/CVS/Root", "unchanged")), std::string::npos);
    EXPECT_NE(run.out.find("\"counts\":{\"modified\":0,\"unchanged\":6,\"skipped\":1,"
                           "\"errors\":0},\"stopped\":false,\"changed\":false,"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(TreeState(dir / "wc"), before);
    EXPECT_EQ(ModifiedAt(untouched).tv_sec, 946684800);
    struct stat status {};
    ASSERT_EQ(stat(untouched.c_str(), &status), 0);
    EXPECT_EQ(status.st_ino, inode);
    ASSERT_EQ(stat((dir / "wc/locked/CVS/Root").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0444u);

    // The wizard rewrites and counts every Root that holds the current root, as it always has.
    const Counts wizard = WizardCounts(dir / "wc", kNew);
    EXPECT_EQ(wizard.done, 6);
    EXPECT_EQ(wizard.unchanged, 0);
    EXPECT_NE(ModifiedAt(untouched).tv_sec, 946684800);
}

TEST_F(ManyTest, SeveralOldRootsAndFoldersChangeInOneRunWithOneSummary) {
    // Three checkouts with three spellings of the old server's root, one holding a nested
    // checkout of the second.
    WriteFile(dir / "one/CVS/Root", kA + "\n");
    WriteFile(dir / "one/sub/CVS/Root", kA + "\n");
    WriteFile(dir / "two/CVS/Root", kB + "\n");
    WriteFile(dir / "two/nested/CVS/Root", kA + "\n");
    WriteFile(dir / "three/CVS/Root", kC + "\n");
    WriteFile(dir / "three/other/CVS/Root", ":local:/elsewhere\n");

    // Without --from each folder's own root is its old root: two/nested holds another.
    ProgramResult run = Run({"set-root", "-n", "-v", kNew, "one", "two", "three/"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Cut(run.out), (std::vector<std::string>{
                                "Modified: one/CVS/Root", "Modified: one/sub/CVS/Root",
                                "Modified: three/CVS/Root", "Modified: two/CVS/Root",
                                "Skipped: three/other/CVS/Root", "Skipped: two/nested/CVS/Root",
                                "Finished.", "4 files processed", "2 files skipped", "0 errors",
                                "Dry run: nothing was changed."}));
    // Each folder's own Root is the last of its own run, the folders in their order.
    const std::vector<std::string> lines = SplitLines(run.out);
    EXPECT_EQ(lines[1], "Modified: one/CVS/Root");
    EXPECT_EQ(lines[3], "Modified: two/CVS/Root");
    EXPECT_EQ(lines[5], "Modified: three/CVS/Root");

    // With --from, the roots given, in every folder; the log has one start and one summary.
    run = Run({"set-root", "--from", kA, "--from", kB, "--from", kC, "--log", "change.log", kNew,
               "one", "two", "three"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Cut(run.out).back(), "0 errors");
    EXPECT_NE(run.out.find("5 files processed\n1 files skipped\n"), std::string::npos) << run.out;
    for (const char* root : {"one/CVS/Root", "one/sub/CVS/Root", "two/CVS/Root",
                             "two/nested/CVS/Root", "three/CVS/Root"})
        EXPECT_EQ(ReadFile(dir / root), kNew) << root;
    EXPECT_EQ(ReadFile(dir / "three/other/CVS/Root"), ":local:/elsewhere\n");
    const std::string log = ReadFile(dir / "change.log");
    EXPECT_TRUE(log.starts_with("Starting changing CVSROOT:\n\n")) << log;
    EXPECT_EQ(log.find("Finished."), log.rfind("Finished."));
    EXPECT_NE(log.find("Examining folder:\tthree\n"), std::string::npos) << log;

    // A folder refused among several: nothing is done in any.
    const std::string before = TreeState(top);
    run = Run({"clean", "one", "missing"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "zendra-cvs: You specifiy not existing folder, please change it:\nmissing\n");
    run = Run({"set-root", kA, "one", "one/sub"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "zendra-cvs: one/sub lies in one: give each tree once\n");
    run = Run({"roots", "two/", "two"});
    EXPECT_EQ(run.err, "zendra-cvs: two is given twice: give each tree once\n");
    EXPECT_EQ(TreeState(top), before);
}

TEST_F(ManyTest, RootsListsEachRootOfAnyTreeWithItsCountAndOneRootFile) {
    // many: no checkout itself; checkouts holding three spellings of one server's root, one
    // Root in CR LF (the same root as with LF), one a folder.
    for (const char* wc : {"many/w1", "many/w2", "many/w3"})
        MakeWorkingCopy(dir / wc);
    WriteFile(dir / "many/w3/CVS/Root", kB + "\n");
    WriteFile(dir / "many/w3/deep/er/CVS/Root", kB + "\r\n");
    WriteFile(dir / "many/lower/cvs/root", kA);
    MakeDirs(dir / "many/bad/CVS/Root");
    const std::string before = TreeState(top);

    const auto Human = [](int count, const std::string& root, const std::string& example) {
        return std::to_string(count) + "\t" + root + "\t" + example + "\n";
    };
    const auto Json = [](int count, const std::string& root, const std::string& example) {
        return "{\"type\":\"root\",\"root\":\"" + root + "\",\"count\":" + std::to_string(count) +
               ",\"example\":\"" + example + "\"}\n";
    };
    ProgramResult run = Run({"roots", "many"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "Error: many/bad/CVS/Root: Not a regular file\n" +
                           Human(6, kA, "many/lower/cvs/root") +
                           Human(3, kC, "many/w1/b/CVS/Root") + Human(2, kB, "many/w3/CVS/Root"));
    EXPECT_EQ(TreeState(top), before);  // nothing changed

    // Several folders, in JSON; roots held as often come in byte order. A Root whose first line
    // is too long for a CVSROOT, in the first folder, is an error of the run.
    WriteFile(dir / "many/w3/long/CVS/Root", std::string(70000, 'x'));
    run = Run({"roots", "--json", "-j", "1", "many/w3", "many/w1"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out,
              "{\"type\":\"file\",\"kind\":\"root\",\"path\":\"many/w3/long/CVS/Root\","
              "\"verdict\":\"error\",\"changed\":false,\"reason\":\"Its first line is too "
              "long to be a CVSROOT.\"}\n" +
                  Json(3, kA, "many/w1/CVS/Root") + Json(2, kB, "many/w3/CVS/Root") +
                  Json(2, kC, "many/w1/b/CVS/Root") +
                  "{\"type\":\"summary\",\"version\":1,\"command\":\"roots\","
                  "\"folders\":[{\"path\":\"many/w3\"},{\"path\":\"many/w1\"}],"
                  "\"counts\":{\"roots\":3,\"root_files\":7,\"errors\":1},"
                  "\"stopped\":false,\"changed\":false,\"exit_status\":1,"
                  "\"message\":null}\n");

    // A folder that holds no checkout holds no root.
    RemoveTree(dir / "many");
    MakeDirs(dir / "many/empty");
    run = Run({"roots", "many"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace zendra::test
