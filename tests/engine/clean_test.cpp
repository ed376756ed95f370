// The cleanup of temporary files, the walk it rests on, and the stop flag.
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "dry_run_disk.h"
#include "recorder.h"

namespace zendra::test {
namespace {

using CleanTest = EngineTest;

TEST_F(CleanTest, DeletesOnlyNamesStartingWithTheTempPrefix) {
    std::vector<std::string> names = {".#.x.c.1.2",       ".#x.c.1.2", "a.#.b",     ".#",
                                      "CVS/.#.Entries.1", "sub/.#.y",  "sub/keep.c"};
    std::string prefixAlone;  // the log line of a file named ".#."
#ifndef _WIN32                // Windows drops a name's last dot: it makes no file of that name
    names.emplace_back(".#.");
    prefixAlone = Verdict("Deleted", dir / ".#.");
#endif
    for (const std::string& name : names)
        WriteFile(dir / name, "x");
    MakeDirs(dir / "empty");

    core.Run(Operation::kCleanTemporaries, top);

    EXPECT_EQ(core.log, Folder(top) + prefixAlone + Verdict("Deleted", dir / ".#.x.c.1.2") +
                            Folder(dir / "CVS") + Verdict("Deleted", dir / "CVS/.#.Entries.1") +
                            Folder(dir / "empty") + Folder(dir / "sub") +
                            Verdict("Deleted", dir / "sub/.#.y"));
    EXPECT_EQ(core.counts.done, prefixAlone.empty() ? 3 : 4);
    EXPECT_EQ(core.counts.errors, 0);
    EXPECT_EQ(ListTree(top), (std::vector<std::string>{".#", ".#x.c.1.2", "CVS/", "a.#.b", "empty/",
                                                       "sub/", "sub/keep.c"}));
}

TEST_F(CleanTest, ReportsAFailedDeletionAndGoesOn) {
    WriteFile(dir / ".#.locked", "x");
    WriteFile(dir / ".#.other", "x");
    disk.failRemove.insert(dir / ".#.locked");

    core.Run(Operation::kCleanTemporaries, top);

    EXPECT_EQ(core.log, Folder(top) + Verdict("Error", dir / ".#.locked") +
                            Verdict("Deleted", dir / ".#.other"));
    EXPECT_EQ(core.counts.done, 1);
    EXPECT_EQ(core.counts.errors, 1);
    EXPECT_TRUE(Exists(dir / ".#.locked"));
    EXPECT_EQ(core.reasons, std::vector<std::string>{dir / ".#.locked: Permission denied"});
}

TEST_F(CleanTest, ATemporaryFileGoneSinceItWasListedIsPassedOverInSilence) {
    // Removed by someone else between the listing and the deletion, for real and for a dry run.
    for (const char* action : {"remove", "check remove"}) {
        SCOPED_TRACE(action);
        WriteFile(dir / ".#.gone", "x");
        WriteFile(dir / ".#.here", "x");
        disk.onAction = [&](const char* now, const std::string& path) {
            if (std::string(now) == action && path == dir / ".#.gone") {
                ASSERT_EQ(std::remove(path.c_str()), 0);
            }
        };
        DryRunDisk dry(disk);
        Recorder run(std::string(action) == "remove" ? static_cast<Disk*>(&disk) : &dry);

        run.Run(Operation::kCleanTemporaries, top);

        EXPECT_EQ(run.log, Folder(top) + Verdict("Deleted", dir / ".#.here"));
        EXPECT_EQ(run.counts.done, 1);
        EXPECT_EQ(run.counts.errors, 0);
        EXPECT_FALSE(Exists(dir / ".#.gone"));
        std::remove((dir / ".#.here").c_str());  // what the dry run left
    }
}

TEST_F(CleanTest, FoldersThatCannotBeOpenedAreErrors) {
    MakeDirs(dir / "closed");
    WriteFile(dir / "closed/.#.x", "x");
    WriteFile(dir / "open/.#.y", "x");
    disk.failOpenDir.insert(dir / "closed");

    core.Run(Operation::kCleanTemporaries, top);

    // Its files were never looked at: that is a failure, not an empty folder.
    EXPECT_EQ(core.log, Folder(top) + Folder(dir / "closed") + Verdict("Error", dir / "closed") +
                            Folder(dir / "open") + Verdict("Deleted", dir / "open/.#.y"));
    EXPECT_EQ(core.counts.errors, 1);
    EXPECT_EQ(core.counts.done, 1);

    core.log.clear();
    core.Run(Operation::kCleanTemporaries, dir / "missing");
    EXPECT_EQ(core.log, Folder(dir / "missing") + Verdict("Error", dir / "missing"));
    EXPECT_EQ(core.counts.errors, 1);
}

TEST_F(CleanTest, AnEmptyFolderGivesItsLineOnly) {
    MakeDirs(dir / "empty");
    core.Run(Operation::kCleanTemporaries, dir / "empty");
    EXPECT_EQ(core.log, Folder(dir / "empty"));
    EXPECT_EQ(core.counts.done + core.counts.errors, 0);
}

TEST_F(CleanTest, TrailingSeparatorsAreDroppedBeforeLoggingAndJoining) {
    WriteFile(dir / "a/.#.t", "x");
    core.Run(Operation::kCleanTemporaries, dir / "a///");
    EXPECT_EQ(core.log, Folder(dir / "a") + Verdict("Deleted", dir / "a/.#.t"));
}

TEST_F(CleanTest, NamesThatAreNotUtf8AreActedOnAndShownByteByByte) {
    const std::string odd = "caf\xe9-\xff";  // on Windows, letters of its ANSI code page 1252
    WriteFile(dir / (odd + "/.#." + odd), "x");
    core.Run(Operation::kCleanTemporaries, top);
    // Escaped where names are any bytes and the log is UTF-8; on Windows, where they are text of
    // the code page, shown as they are.
    const bool windows = kPathSeparator == '\\';
    const std::string folder = windows ? dir / odd : dir / "caf\\xE9-\\xFF";
    const std::string file =
        windows ? dir / (odd + "/.#." + odd) : dir / "caf\\xE9-\\xFF/.#.caf\\xE9-\\xFF";
    EXPECT_EQ(core.log, Folder(top) + Folder(folder) + Verdict("Deleted", file));
    EXPECT_FALSE(Exists(dir / (odd + "/.#." + odd)));
}

#ifndef _WIN32  // names that Windows does not allow (control characters, a backslash), links
TEST_F(CleanTest, ANameWithALineBreakCannotForgeALogLine) {
    const std::string forged = ".#.x\n\tDeleted:\tpasswd";
    const std::string tabbed = ".#.a\tb\\c\r";
    WriteFile(dir / forged, "x");
    WriteFile(dir / tabbed, "x");
    WriteFile(dir / "plain\\name/.#.y", "x");

    core.Run(Operation::kCleanTemporaries, top);

    // One entry is one line; a backslash always doubles, so that a name holding a backslash and
    // an "n" never shows as one holding a line feed.
    EXPECT_EQ(core.log, Folder(top) + Verdict("Deleted", top + "/.#.a\\tb\\\\c\\r") +
                            Verdict("Deleted", top + "/.#.x\\n\\tDeleted:\\tpasswd") +
                            Folder(top + "/plain\\\\name") +
                            Verdict("Deleted", top + "/plain\\\\name/.#.y"));
    EXPECT_FALSE(Exists(dir / forged));
    EXPECT_FALSE(Exists(dir / tabbed));
}

bool IsSymlink(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

TEST_F(CleanTest, LinksAreNeverFollowedNorDeletedThrough) {
    TempDir outside;
    WriteFile(outside / ".#.precious", "keep");
    MakeDirs(dir / "tree");
    ASSERT_EQ(symlink(top.c_str(), (dir / "tree/loop").c_str()), 0);  // a cycle
    ASSERT_EQ(symlink(outside.path().c_str(), (dir / "tree/away").c_str()), 0);
    ASSERT_EQ(symlink((outside / ".#.precious").c_str(), (dir / "tree/.#.link").c_str()), 0);
    // An editor's lock on .cvsignore: a link to nowhere, named like a temporary file.
    ASSERT_EQ(symlink("me@host.1234:1700000000", (dir / "tree/.#.cvsignore").c_str()), 0);
    WriteFile(dir / "tree/.#.plain", "x");

    // cvs makes no links: those named like temporary files are kept, and told so, whatever the
    // requests in flight; neither they nor what they point at are touched.
    for (const int jobs : {1, 16}) {
        SCOPED_TRACE(jobs);
        core.job.jobs = jobs;
        core.log.clear();
        core.kept.clear();
        core.Run(Operation::kCleanTemporaries, dir / "tree");
        EXPECT_EQ(core.counts.done, jobs == 1 ? 1 : 0);
        EXPECT_EQ(core.counts.errors + core.counts.skipped, 0);
        std::sort(core.kept.begin(), core.kept.end());
        EXPECT_EQ(core.kept,
                  (std::vector<std::string>{dir / "tree/.#.cvsignore: Is a symbolic link",
                                            dir / "tree/.#.link: Is a symbolic link"}));
        EXPECT_EQ(ReadFile(outside / ".#.precious"), "keep");
        EXPECT_TRUE(IsSymlink(dir / "tree/.#.link"));
        EXPECT_TRUE(IsSymlink(dir / "tree/.#.cvsignore"));
        EXPECT_TRUE(Exists(dir / "tree/loop"));
    }
    EXPECT_FALSE(Exists(dir / "tree/.#.plain"));
}

#endif

TEST_F(CleanTest, AReadOnlyTemporaryFileIsAnErrorAndStays) {
    WriteFile(dir / ".#.protected", "x");
    WriteFile(dir / ".#.plain", "x");
    MakeReadOnly(dir / ".#.protected");

    core.Run(Operation::kCleanTemporaries, top);

    EXPECT_EQ(core.log, Folder(top) + Verdict("Deleted", dir / ".#.plain") +
                            Verdict("Error", dir / ".#.protected"));
    EXPECT_EQ(core.counts.errors, 1);
    EXPECT_TRUE(Exists(dir / ".#.protected"));
    EXPECT_EQ(core.reasons, std::vector<std::string>{dir / ".#.protected: File is read-only"});
}

#ifndef _WIN32  // users and permission bits
TEST_F(CleanTest, AsAnUnprivilegedUserOnlyFilesItMayWriteAreDeleted) {
    if (!CanSwitchUser()) GTEST_SKIP() << "needs root to run as another user";
    const std::string pub = dir / "pub";
    struct Case {
        const char* name;
        uid_t owner;
        mode_t mode;
        bool deleted;
    } cases[] = {
        {".#.mine-ro", kNobody, 0444, false},  // ours, owner's write bit off
        {".#.mine-rw", kNobody, 0644, true},
        {".#.roots-rw", 0, 0644, false},  // not ours, and we may not write it
        {".#.roots-open", 0, 0666, true},
    };
    for (const Case& c : cases) {
        WriteFile(pub + "/" + c.name, "x");
        ASSERT_EQ(chown((pub + "/" + c.name).c_str(), c.owner, kNoGroup), 0);
        ASSERT_EQ(chmod((pub + "/" + c.name).c_str(), c.mode), 0);
    }
    ASSERT_EQ(symlink("/etc/hostname", (pub + "/.#.link").c_str()), 0);
    ASSERT_EQ(chmod(top.c_str(), 0755), 0);
    ASSERT_EQ(chmod(pub.c_str(), 0777), 0);  // anyone may remove entries here

    const std::string log = RunAsNobody([&] {
        TestDisk nobodyDisk;
        Recorder nobody(&nobodyDisk);
        nobody.Run(Operation::kCleanTemporaries, pub);
        return nobody.log;
    });

    EXPECT_EQ(log, Folder(pub) + Verdict("Kept", pub + "/.#.link") +
                       Verdict("Error", pub + "/.#.mine-ro") +
                       Verdict("Deleted", pub + "/.#.mine-rw") +
                       Verdict("Deleted", pub + "/.#.roots-open") +
                       Verdict("Error", pub + "/.#.roots-rw"));
    for (const Case& c : cases)
        EXPECT_EQ(Exists(pub + "/" + c.name), !c.deleted) << c.name;
}

#endif

// ---------------------------------------------------------------------------------------------
// The stop flag and the event hook

TEST_F(CleanTest, ARaisedStopFlagWritesNothing) {
    WriteFile(dir / ".#.x", "x");
    core.onPump = [](Recorder& r) { r.stop = true; };
    core.Run(Operation::kCleanTemporaries, top);
    EXPECT_EQ(core.log, "");
    EXPECT_TRUE(Exists(dir / ".#.x"));
}

TEST_F(CleanTest, AStopTakesEffectAtTheNextFolderEntered) {
    // top: .#.1, a/{.#.2, deep/.#.3, .#.4}, b/.#.5, .#.6 -- stop while inside a.
    for (const char* name :
         {".#.1", "a/.#.2", "a/deep/.#.3", "a/z.#.4", "a/.#.4", "b/.#.5", ".#.6"}) {
        WriteFile(dir / name, "x");
    }
    core.onPump = [&](Recorder& r) {
        if (r.log.find(Verdict("Deleted", dir / "a/.#.2")) != std::string::npos) r.stop = true;
    };

    core.Run(Operation::kCleanTemporaries, top);

    // The folders already entered finish their own entries; no other folder is entered.
    EXPECT_EQ(core.log, Folder(top) + Verdict("Deleted", dir / ".#.1") +
                            Verdict("Deleted", dir / ".#.6") + Folder(dir / "a") +
                            Verdict("Deleted", dir / "a/.#.2") +
                            Verdict("Deleted", dir / "a/.#.4"));
    EXPECT_TRUE(Exists(dir / "a/deep/.#.3"));
    EXPECT_TRUE(Exists(dir / "b/.#.5"));
    EXPECT_EQ(core.counts.done, 4);
}

TEST_F(CleanTest, EventsArePumpedBeforeEveryEntry) {
    for (int i = 0; i < 5; ++i)
        WriteFile(dir / ("f" + std::to_string(i)), "x");
    MakeDirs(dir / "sub");
    int entriesSeen = 0;
    core.onPump = [&](Recorder&) { ++entriesSeen; };
    core.Run(Operation::kCleanTemporaries, top);
    // Six entries in top, none in sub: a turn before each entry, and before the end.
    EXPECT_EQ(entriesSeen, 6 + 1);
}

}  // namespace
}  // namespace zendra::test
