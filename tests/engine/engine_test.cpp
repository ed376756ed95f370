// The folder walk and the Root file rewrite, on real temporary trees.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>

#include "fixture.h"
#include "test_disk.h"
#include "tools_core.h"

namespace zendra {
namespace {

using test::Exists;
using test::MakeDirs;
using test::ReadFile;
using test::TempDir;
using test::TestDisk;
using test::WriteFile;

// The engine with its log collected and a chance to act before any entry is read.
class Recorder : public CToolsCore {
public:
    explicit Recorder(Disk* disk) : CToolsCore(disk) {}
    void AppendLog(std::string_view text) override { log.append(text); }
    // Called before each entry is read; counts the turn and hands the Recorder to onPump, so a
    // test can act mid-walk, for example by raising m_bStop.
    void PumpEvents() override {
        ++pumps;
        if (onPump) onPump(*this);
    }
    // Runs one operation as the wizard's final step does: counters reset, flag cleared.
    void Run(int operation, const std::string& folder) {
        m_nOperation = operation;
        m_nDone = m_nSkipped = m_nErrors = 0;
        m_bStop = false;
        ScanFolder(folder);
        // Left raised, so a later ScanFolder called without Run writes nothing until Run clears
        // the flag again.
        m_bStop = true;
    }
    std::string log;
    int pumps = 0;
    // Empty unless a test sets it; PumpEvents then calls it on every turn.
    std::function<void(Recorder&)> onPump;
};

class EngineTest : public ::testing::Test {
protected:
    TempDir dir;
    TestDisk disk;
    Recorder core{&disk};
    const std::string& top = dir.path();
};

std::string Folder(const std::string& path) {
    // One folder header as the engine logs it: a tab before the path and CR LF after.
    return "Examining folder:\t" + path + "\r\n";
}
std::string Verdict(const std::string& verdict, const std::string& path) {
    // A verdict line: tab, verdict, colon, tab, path, CR LF.
    return "\t" + verdict + ":\t" + path + "\r\n";
}

mode_t ModeOf(const std::string& path) {
    struct stat st;
    lstat(path.c_str(), &st);
    return st.st_mode;
}

// ---------------------------------------------------------------------------------------------
// Cleaning temporary files

TEST_F(EngineTest, CleanDeletesOnlyNamesStartingWithTheTempPrefix) {
    // Four match: .#.x.c.1.2, the bare prefix .#., CVS/.#.Entries.1 and sub/.#.y; .#x.c.1.2 lacks
    // the second dot, a.#.b holds the prefix inside, and .# is too short.
    for (const char* name : {".#.x.c.1.2", ".#.", ".#x.c.1.2", "a.#.b", ".#", "CVS/.#.Entries.1",
                             "sub/.#.y", "sub/keep.c"}) {
        WriteFile(dir / name, "x");
    }
    MakeDirs(dir / "empty");

    core.Run(1, top);

    // A folder's files are logged before any subfolder is entered, here in name order; unlike the
    // change of root, a cleanup enters CVS folders.
    EXPECT_EQ(core.log, Folder(top) + Verdict("Deleted", top + "/.#.") +
                            Verdict("Deleted", top + "/.#.x.c.1.2") + Folder(top + "/CVS") +
                            Verdict("Deleted", top + "/CVS/.#.Entries.1") + Folder(top + "/empty") +
                            Folder(top + "/sub") + Verdict("Deleted", top + "/sub/.#.y"));
    EXPECT_EQ(core.m_nDone, 4);
    EXPECT_EQ(core.m_nErrors, 0);
    // Folders are listed with a trailing slash; every name that did not match is still there.
    EXPECT_EQ(test::ListTree(top), (std::vector<std::string>{".#", ".#x.c.1.2", "CVS/", "a.#.b",
                                                             "empty/", "sub/", "sub/keep.c"}));
}

TEST_F(EngineTest, CleanReportsAFailedDeletionAndGoesOn) {
    WriteFile(dir / ".#.locked", "x");
    WriteFile(dir / ".#.other", "x");
    // Only this removal fails; the walk must log Error for it and still delete .#.other.
    disk.failRemove.insert(top + "/.#.locked");

    core.Run(1, top);

    EXPECT_EQ(core.log, Folder(top) + Verdict("Error", top + "/.#.locked") +
                            Verdict("Deleted", top + "/.#.other"));
    EXPECT_EQ(core.m_nDone, 1);
    EXPECT_EQ(core.m_nErrors, 1);
    EXPECT_TRUE(Exists(dir / ".#.locked"));
}

TEST_F(EngineTest, FoldersThatCannotBeReadGiveTheirLineOnly) {
    MakeDirs(dir / "closed");
    WriteFile(dir / "closed/.#.x", "x");
    // Opening closed fails, so its header is logged but its file is neither read nor counted.
    disk.failOpenDir.insert(top + "/closed");

    core.Run(1, top);

    EXPECT_EQ(core.log, Folder(top) + Folder(top + "/closed"));
    EXPECT_EQ(core.m_nDone + core.m_nErrors, 0);

    core.log.clear();
    // A start folder that does not exist gives just its header too.
    core.Run(1, top + "/missing");
    EXPECT_EQ(core.log, Folder(top + "/missing"));
}

TEST_F(EngineTest, TrailingSeparatorsAreDroppedBeforeLoggingAndJoining) {
    WriteFile(dir / "a/.#.t", "x");
    // Three trailing slashes: the header shows top/a and the entry is joined with one slash, not
    // as top/a////.#.t.
    core.Run(1, top + "/a///");
    EXPECT_EQ(core.log, Folder(top + "/a") + Verdict("Deleted", top + "/a/.#.t"));
}

TEST_F(EngineTest, NamesThatAreNotUtf8AreHandledLikeAnyOther) {
    // Bytes that are not valid UTF-8 must reach the log and the removal unchanged, in a folder
    // name and a file name alike.
    const std::string odd = "caf\xe9-\xff";
    WriteFile(dir / (odd + "/.#." + odd), "x");
    core.Run(1, top);
    EXPECT_EQ(core.log, Folder(top) + Folder(top + "/" + odd) +
                            Verdict("Deleted", top + "/" + odd + "/.#." + odd));
    EXPECT_FALSE(Exists(dir / (odd + "/.#." + odd)));
}

TEST_F(EngineTest, LinksAreNeverFollowedNorDeletedThrough) {
    TempDir outside;
    WriteFile(outside / ".#.precious", "keep");
    MakeDirs(dir / "tree");
    // loop points back at top, so following it would walk the tree forever; away leads out of the
    // tree.
    ASSERT_EQ(symlink(top.c_str(), (dir / "tree/loop").c_str()), 0);  // a cycle
    ASSERT_EQ(symlink(outside.path().c_str(), (dir / "tree/away").c_str()), 0);
    // A link whose own name has the prefix, pointing at a file outside the tree.
    ASSERT_EQ(symlink((outside / ".#.precious").c_str(), (dir / "tree/.#.link").c_str()), 0);

    core.Run(1, dir / "tree");

    // The link named like a temporary file goes; what it pointed at stays.
    EXPECT_EQ(core.log, Folder(dir / "tree") + Verdict("Deleted", dir / "tree/.#.link"));
    EXPECT_EQ(ReadFile(outside / ".#.precious"), "keep");
    // The cycle link is kept: it is not a temporary file, and it was not entered.
    EXPECT_TRUE(Exists(dir / "tree/loop"));
}

// ---------------------------------------------------------------------------------------------
// The stop flag and the event hook

TEST_F(EngineTest, ARaisedStopFlagWritesNothing) {
    WriteFile(dir / ".#.x", "x");
    // Raised directly, not through Run, which would clear it.
    core.m_bStop = true;
    // Not even the folder header is written when the flag is up on entry.
    core.ScanFolder(top);
    EXPECT_EQ(core.log, "");
    EXPECT_TRUE(Exists(dir / ".#.x"));
}

TEST_F(EngineTest, AStopTakesEffectAtTheNextFolderEntered) {
    // top: .#.1, a/{.#.2, deep/.#.3, .#.4}, b/.#.5, .#.6 -- stop while inside a.
    for (const char* name :
         {".#.1", "a/.#.2", "a/deep/.#.3", "a/z.#.4", "a/.#.4", "b/.#.5", ".#.6"}) {
        WriteFile(dir / name, "x");
    }
    // Raises the flag on the first turn after the verdict for a/.#.2 is logged.
    core.onPump = [&](Recorder& r) {
        if (r.log.find(Verdict("Deleted", dir / "a/.#.2")) != std::string::npos) r.m_bStop = true;
    };

    // Trace: top logs .#.1 and .#.6 before entering a; a deletes .#.2, the flag goes up, a still
    // deletes .#.4 and passes z.#.4, then deep and b are never entered: four done.
    core.Run(1, top);

    // The folders already entered finish their own entries; no other folder is entered.
    EXPECT_EQ(core.log, Folder(top) + Verdict("Deleted", top + "/.#.1") +
                            Verdict("Deleted", top + "/.#.6") + Folder(top + "/a") +
                            Verdict("Deleted", top + "/a/.#.2") +
                            Verdict("Deleted", top + "/a/.#.4"));
    EXPECT_TRUE(Exists(dir / "a/deep/.#.3"));
    EXPECT_TRUE(Exists(dir / "b/.#.5"));
    EXPECT_EQ(core.m_nDone, 4);
}

TEST_F(EngineTest, EventsArePumpedBeforeEveryEntry) {
    for (int i = 0; i < 5; ++i)
        WriteFile(dir / ("f" + std::to_string(i)), "x");
    MakeDirs(dir / "sub");
    // Counts calls of the hook, one per PumpEvents turn.
    int entriesSeen = 0;
    core.onPump = [&](Recorder&) { ++entriesSeen; };
    core.Run(1, top);
    // Six entries in top, none in sub: a turn before each read, the last (empty) read included.
    EXPECT_EQ(entriesSeen, 6 + 1 + 1);
}

TEST_F(EngineTest, ATreeDeeperThanTheDescriptorLimitIsWalkedWhole) {
    auto systemDisk = MakeSystemDisk();  // the real enumeration, which holds a descriptor a level
    Recorder real(systemDisk.get());
    std::string path = top;
    // 150 levels against a limit of 40 open descriptors: the walk completes only if it does not
    // keep all 150 levels open at once.
    const int depth = 150;
    for (int i = 0; i < depth; ++i) {
        path += "/d";
        WriteFile(path + "/.#.t", "x");
    }
    rlimit saved;
    getrlimit(RLIMIT_NOFILE, &saved);
    rlimit low = saved;
    // Only the soft limit is lowered, so it can be raised back to the saved value.
    low.rlim_cur = 40;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    real.Run(1, top);
    // Restored before the checks, so a failing EXPECT still leaves later tests their usual limit.
    setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_EQ(real.m_nDone, depth);
    EXPECT_EQ(real.m_nErrors, 0);
    EXPECT_FALSE(Exists(path + "/.#.t"));
}

// ---------------------------------------------------------------------------------------------
// Changing CVSROOT

class RootChangeTest : public EngineTest {
protected:
    void SetUp() override {
        // The current root keeps its line feed, as a Root file's first line is read; the new one
        // has none.
        core.m_strCurrentRoot = ":pserver:anon@old.example.org:/cvs\n";
        core.m_strNewRoot = ":ext:me@new.example.org:/srv/cvs";
    }
    const std::string oldRoot = ":pserver:anon@old.example.org:/cvs\n";
    const std::string newRoot = ":ext:me@new.example.org:/srv/cvs";
};

TEST_F(RootChangeTest, RewritesMatchingRootFilesWithoutEnteringCvsFolders) {
    WriteFile(dir / "CVS/Root", oldRoot);
    WriteFile(dir / "CVS/Entries", "/a.c/1.1///\n");
    // A CVS folder is never entered during a change of root, so this nested Root stays old.
    WriteFile(dir / "CVS/sub/CVS/Root", oldRoot);  // inside a CVS folder: never reached
    WriteFile(dir / "lib/CVS/Root", ":local:/elsewhere\n");
    WriteFile(dir / "lib/CVS/Repository", "mod/lib\n");
    MakeDirs(dir / "nocvs/CVS");             // a CVS folder without Root: nothing at all
    WriteFile(dir / "mycvs/Root", oldRoot);  // "cvs/root" is an ending, not a folder name
    WriteFile(dir / "src/Root", oldRoot);    // a Root outside a CVS folder is left alone

    core.Run(0, top);

    // Top's CVS/Root is handled without a header for CVS; lib's Root names another repository and
    // is skipped; nocvs and src get headers only.
    EXPECT_EQ(core.log, Folder(top) + Verdict("Modified", top + "/CVS/Root") +
                            Folder(top + "/lib") + Verdict("Skipped", top + "/lib/CVS/Root") +
                            Folder(top + "/mycvs") + Verdict("Modified", top + "/mycvs/Root") +
                            Folder(top + "/nocvs") + Folder(top + "/src"));
    EXPECT_EQ(core.m_nDone, 2);
    EXPECT_EQ(core.m_nSkipped, 1);
    EXPECT_EQ(core.m_nErrors, 0);
    EXPECT_EQ(ReadFile(dir / "CVS/Root"), newRoot);
    EXPECT_EQ(ReadFile(dir / "CVS/sub/CVS/Root"), oldRoot);
    EXPECT_EQ(ReadFile(dir / "lib/CVS/Root"), ":local:/elsewhere\n");
    EXPECT_EQ(ReadFile(dir / "src/Root"), oldRoot);
    // Only Root is rewritten; the other files of a CVS folder keep their content.
    EXPECT_EQ(ReadFile(dir / "CVS/Entries"), "/a.c/1.1///\n");
}

TEST_F(RootChangeTest, FindsTheRootFileWhateverTheLetterCase) {
    // Four folders, each with its Root spelled in another letter case.
    const std::vector<std::string> spellings = {"CVS/Root", "cvs/root", "Cvs/rOOt", "cVs/ROOT"};
    for (size_t i = 0; i < spellings.size(); ++i) {
        WriteFile(dir / ("m" + std::to_string(i) + "/" + spellings[i]), oldRoot);
    }

    core.Run(0, top);

    EXPECT_EQ(core.m_nDone, 4) << core.log;
    for (size_t i = 0; i < spellings.size(); ++i) {
        const std::string real = dir / ("m" + std::to_string(i) + "/" + spellings[i]);
        EXPECT_EQ(ReadFile(real), newRoot) << real;
        EXPECT_NE(core.log.find(Verdict("Modified", real)), std::string::npos) << core.log;
    }
    // ResolveNoCase returns the spelling found on disk for the subpath; with no match, the subpath
    // is joined as given.
    EXPECT_EQ(core.ResolveNoCase(dir / "m2", "cvs/root"), dir / "m2/Cvs/rOOt");
    EXPECT_EQ(core.ResolveNoCase(top, "cvs/root"), top + "/cvs/root");  // nothing there
}

TEST_F(RootChangeTest, ARootFileStartingTheWalkInsideACvsFolderIsFound) {
    WriteFile(dir / "CVS/Root", oldRoot);
    // The start folder is entered even when it is a CVS folder, so its own Root is found.
    core.Run(0, dir / "CVS");
    EXPECT_EQ(core.log, Folder(dir / "CVS") + Verdict("Modified", dir / "CVS/Root"));
}

TEST_F(RootChangeTest, ComparesTheFirstLineExactlyAndReplacesTheWholeFile) {
    // The first line, with its line end after CR LF folds to LF, must equal the current root byte
    // for byte: a file without a line end matches only a current root without one, and an empty
    // file only an empty current root.
    struct Case {
        const char* content;
        const char* current;
        bool rewritten;
    } cases[] = {
        {"a:/r\r\n", "a:/r\n", true},  // CR LF as a Windows checkout writes it
        {"a:/r\n", "a:/r\n", true},
        {"a:/r\nsecond\nthird\n", "a:/r\n", true},  // only the first line counts
        {"a:/r", "a:/r", true},                     // as an earlier run leaves it
        {"a:/r", "a:/r\n", false},
        {"a:/r\n", "a:/r", false},
        {"A:/R\n", "a:/r\n", false},   // letter case counts
        {"a:/r \n", "a:/r\n", false},  // so do blanks
        {"", "", true},
        {"", "a:/r\n", false},
    };
    // Each case gets its own folder, and log and counters are cleared so exactly one verdict line
    // is expected.
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = dir / ("c" + std::to_string(n++) + "/CVS/Root");
        WriteFile(path, c.content);
        core.m_strCurrentRoot = c.current;
        core.log.clear();
        core.m_nDone = core.m_nSkipped = core.m_nErrors = 0;
        // Called directly, without the walk, on a path already known.
        core.RewriteRootFile(path);
        EXPECT_EQ(core.log, Verdict(c.rewritten ? "Modified" : "Skipped", path)) << c.content;
        // A rewrite replaces every line with newRoot, which has no line end.
        EXPECT_EQ(ReadFile(path), c.rewritten ? newRoot : std::string(c.content));
    }
}

TEST_F(RootChangeTest, AMissingRootFileGivesNoLine) {
    // A missing Root is not an error: no verdict, no count; WriteText then fails rather than
    // create it.
    core.RewriteRootFile(dir / "CVS/Root");
    EXPECT_EQ(core.log, "");
    EXPECT_EQ(core.m_nDone + core.m_nSkipped + core.m_nErrors, 0);
    EXPECT_FALSE(core.WriteText(dir / "CVS/Root", "x"));
    EXPECT_FALSE(Exists(dir / "CVS/Root"));
}

TEST_F(RootChangeTest, AReadOnlyRootFileIsRewrittenAndLeftWritable) {
    const std::string path = dir / "CVS/Root";
    WriteFile(path, oldRoot);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);

    core.RewriteRootFile(path);

    EXPECT_EQ(core.log, Verdict("Modified", path));
    EXPECT_EQ(ReadFile(path), newRoot);
    // Only the owner's write bit is added: 0444 becomes 0644.
    EXPECT_EQ(ModeOf(path) & 0777, 0644u);
}

TEST_F(RootChangeTest, AProtectionThatCannotBeLiftedIsAnError) {
    const std::string path = dir / "CVS/Root";
    WriteFile(path, oldRoot);
    // The test disk keeps the file read-only and makes the lift fail.
    disk.forceReadOnly.insert(path);
    disk.failMakeWritable.insert(path);

    core.RewriteRootFile(path);

    EXPECT_EQ(core.log, Verdict("Error", path));
    EXPECT_EQ(core.m_nErrors, 1);
    EXPECT_EQ(ReadFile(path), oldRoot);
}

TEST_F(RootChangeTest, AWriteThatFailsHalfwayLeavesTheOldContent) {
    const std::string path = dir / "CVS/Root";
    WriteFile(path, oldRoot);
    // 4000 bytes, far past the 100-byte size limit set below, so the write must fail partway.
    core.m_strNewRoot = std::string(4000, 'n');

    // The file-size limit makes the real write stop after a few bytes.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // SIGXFSZ is ignored above, so going past the limit fails the write instead of ending the
    // process.
    core.RewriteRootFile(path);
    setrlimit(RLIMIT_FSIZE, &saved);
    // Both the limit and the signal handling are restored before any check.
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(core.log, Verdict("Error", path));
    EXPECT_EQ(core.m_nErrors, 1);
    // The old content survives and no partial file is left beside it.
    EXPECT_EQ(ReadFile(path), oldRoot);
    EXPECT_EQ(test::ListTree(dir / "CVS"), std::vector<std::string>{"Root"});  // no leftovers
}

TEST_F(RootChangeTest, ARewriteKeepsTheFileModeAndLeavesNoTemporaryFile) {
    const std::string path = dir / "CVS/Root";
    WriteFile(path, oldRoot);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    core.RewriteRootFile(path);
    // The rewritten file keeps 0640 rather than taking a default mode.
    EXPECT_EQ(ModeOf(path) & 0777, 0640u);
    EXPECT_EQ(test::ListTree(dir / "CVS"), std::vector<std::string>{"Root"});
}

TEST_F(RootChangeTest, RootEntriesThatAreNotRegularFilesAreNeverOpenedNorWritten) {
    TempDir outside;
    WriteFile(outside / "target", oldRoot);
    MakeDirs(dir / "dir/CVS/Root");
    MakeDirs(dir / "fifo/CVS");
    ASSERT_EQ(mkfifo((dir / "fifo/CVS/Root").c_str(), 0644), 0);  // reading it would block
    MakeDirs(dir / "link/CVS");
    ASSERT_EQ(symlink((outside / "target").c_str(), (dir / "link/CVS/Root").c_str()), 0);

    core.m_strCurrentRoot = "";  // would match what cannot be read: writing must still refuse
    core.Run(0, top);

    // Each of the three is an Error, logged under its own folder.
    EXPECT_EQ(core.log, Folder(top) + Folder(top + "/dir") +
                            Verdict("Error", dir / "dir/CVS/Root") + Folder(top + "/fifo") +
                            Verdict("Error", dir / "fifo/CVS/Root") + Folder(top + "/link") +
                            Verdict("Error", dir / "link/CVS/Root"));
    EXPECT_EQ(ReadFile(outside / "target"), oldRoot);
    // ReadFirstLine gives nothing through the link, though its target holds the old root.
    EXPECT_EQ(core.ReadFirstLine(dir / "link/CVS/Root"), "");
}

TEST_F(RootChangeTest, AHugeRootFileIsReadUpToItsFirstLineOnly) {
    const std::string path = dir / "CVS/Root";
    WriteFile(path, oldRoot);
    // 16 GiB more, sparse: reading it all would take minutes and the memory of the machine.
    ASSERT_EQ(truncate(path.c_str(), 16LL << 30), 0);
    // The first line comes back with its line feed, the rest unread.
    EXPECT_EQ(core.ReadFirstLine(path), oldRoot);
    core.RewriteRootFile(path);
    EXPECT_EQ(core.log, Verdict("Modified", path));
    // The rewrite replaces all 16 GiB with the new root alone.
    EXPECT_EQ(ReadFile(path), newRoot);
}

TEST(TextMode, ReadingFoldsCrLfAndWritingExpandsLf) {
    struct Case {
        std::string raw, read;
    } reads[] = {
        {"", ""},         {"x", "x"},
        {"x\r\n", "x\n"}, {"x\r\r\n", "x\r\n"},
        {"x\r", "x\r"},   {"a\r\nb\r\n", "a\nb\n"},
    };
    // Only a CR directly before LF folds, once: x CR CR LF becomes x CR LF, and a lone CR stays.
    for (const Case& c : reads)
        EXPECT_EQ(FromTextMode(c.raw), c.read) << c.raw;
    // Writing turns each LF into CR LF; text without LF is left alone.
    EXPECT_EQ(ToTextMode("a\nb\n"), "a\r\nb\r\n");
    EXPECT_EQ(ToTextMode("no line end"), "no line end");
}

TEST_F(RootChangeTest, WriteTextWritesLineFeedsAsCrLf) {
    const std::string path = dir / "f";
    WriteFile(path, "old\nlines\n");
    ASSERT_TRUE(core.WriteText(path, "one\ntwo"));
    EXPECT_EQ(ReadFile(path), "one\r\ntwo");
    // Reading folds CR LF back, so the first line is one with a plain LF.
    EXPECT_EQ(core.ReadFirstLine(path), "one\n");
}

// ---------------------------------------------------------------------------------------------
// A real working copy made by the cvs client

class CvsWorkingCopy : public ::testing::Test {
protected:
    // command -v succeeds only when the shell finds cvs on the PATH.
    static bool HaveCvs() { return std::system("command -v cvs >/dev/null 2>&1") == 0; }
    // The status of std::system; 0 here means the commands succeeded.
    static int Sh(const std::string& command) { return std::system(command.c_str()); }
    TempDir dir;
};

TEST_F(CvsWorkingCopy, ChangingTheRootKeepsTheCheckoutUsableAgainstTheNewRepository) {
    if (!HaveCvs()) GTEST_SKIP() << "the cvs client is not installed";
    const std::string repo = dir / "repo", moved = dir / "moved", src = dir / "src";
    WriteFile(src + "/a.c", "int a;\n");
    WriteFile(src + "/lib/b.c", "int b;\n");
    // Creates a repository, imports src as module mod and checks it out as dir/mod.
    ASSERT_EQ(Sh("cd '" + dir.path() + "' && cvs -Q -d '" + repo + "' init && cd '" + src +
                 "' && cvs -Q -d '" + repo + "' import -m start mod vendor start && cd '" +
                 dir.path() + "' && cvs -Q -d '" + repo + "' checkout mod"),
              0);
    const std::string wc = dir / "mod";
    // A leftover named with the temporary prefix, for the cleanup run.
    WriteFile(wc + "/.#.a.c.1.1", "merge leftover");
    // Moving the repository leaves every Root in the checkout pointing at a place that no longer
    // exists.
    ASSERT_EQ(Sh("mv '" + repo + "' '" + moved + "'"), 0);

    auto disk = MakeSystemDisk();
    Recorder core(disk.get());
    // The current root is read from the checkout's own top Root file, found whatever its letter
    // case.
    core.m_strCurrentRoot = core.ReadFirstLine(core.ResolveNoCase(wc, core.m_strRootSubpath));
    ASSERT_EQ(core.m_strCurrentRoot, repo + "\n");
    core.m_strNewRoot = moved;
    core.Run(0, wc);
    EXPECT_EQ(core.m_nDone, 2) << core.log;  // mod/CVS/Root and mod/lib/CVS/Root
    EXPECT_EQ(core.m_nErrors, 0);

    // Run resets the counters, so done counts only the cleanup.
    core.Run(1, wc);
    EXPECT_EQ(core.m_nDone, 1) << core.log;
    EXPECT_FALSE(Exists(wc + "/.#.a.c.1.1"));

    // cvs itself reads the rewritten Root files (which have no line end) and reaches the
    // repository at its new place.
    WriteFile(wc + "/a.c", "int a = 1;\n");
    // A commit succeeds only if cvs reaches the repository through the rewritten Roots.
    EXPECT_EQ(Sh("cd '" + wc + "' && cvs -Q commit -m change >/dev/null 2>&1"), 0);
    EXPECT_EQ(Sh("cd '" + dir.path() + "' && cvs -Q -d '" + moved +
                 "' checkout -d again mod >/dev/null 2>&1"),
              0);
    // A fresh checkout from the new place holds the committed change.
    EXPECT_EQ(ReadFile(dir / "again/a.c"), "int a = 1;\n");
}

}  // namespace
}  // namespace zendra
