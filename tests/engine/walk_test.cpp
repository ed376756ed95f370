// The walk and the two operations over a file system in memory: the order of the log, Stop, the
// counters and the folder's own Root last, each on a small tree of its own.
#include <gtest/gtest.h>

#include <algorithm>

#include "recorder.h"
#include "walk.h"

namespace zendra::test {
namespace {

// A path written with "/", in the platform's separators.
std::string P(std::string path) {
    // Where kPathSeparator is '\\', "top/a/b" becomes "top\\a\\b"; where it is '/', the path is
    // unchanged.
    std::replace(path.begin(), path.end(), '/', kPathSeparator);
    return path;
}

const std::string kOld = ":pserver:anon@old.example.org:/cvs\n";
const std::string kNew = ":ext:me@new.example.org:/srv/cvs";

class WalkTest : public ::testing::Test {
protected:
    // Declared before core, so it is built first and core can be given its address.
    VirtualDisk disk;
    Recorder core{&disk};
};

// What a Walk hands out, one entry a line: its kind, its depth and its path.
std::string Listing(VirtualDisk& disk, const std::string& top, bool enterAll) {
    std::error_code error;
    // The opening error is ignored: a folder that fails to open yields whatever Walk does with
    // that result.
    Walk walk(disk.OpenFolder(top, error), top);
    std::string listing;
    Walk::Entry entry;
    // An entry is printed before it is entered, and entering puts its contents next, which gives
    // the depth-first order; a folder named "skip" is entered only when enterAll is set.
    while (walk.Next(entry)) {
        const char* kind = entry.kind == Walk::Kind::kFolder ? "folder"
                           : entry.kind == Walk::Kind::kFile ? "file"
                                                             : "list error";
        listing += std::string(kind) + " " + std::to_string(entry.depth) + " " + walk.path() + "\n";
        if (entry.kind == Walk::Kind::kFolder && (enterAll || entry.name != "skip")) {
            // A failed Enter is logged and the walk goes on with the next sibling, as "folder 0
            // top/e" after top/b/d shows.
            if (std::error_code failed = walk.Enter())
                listing += "enter failed " + walk.path() + ": " + failed.message() + "\n";
        }
    }
    return listing;
}

TEST_F(WalkTest, YieldsEntriesDepthFirstAndEntersOnlyWhatItIsAskedTo) {
    disk.AddFile("top/a", "");
    disk.AddFile("top/b/c", "");
    disk.AddFolder("top/b/d");
    disk.AddFile("top/e/f", "");
    disk.AddFile("top/skip/g", "");
    disk.AddLink("top/z");
    // top/e opens but its listing fails, shown as a "list error" entry one level down; top/b/d
    // fails when entered.
    disk.failList[P("top/e")] = std::make_error_code(std::errc::io_error);
    disk.failOpen[P("top/b/d")] = std::make_error_code(std::errc::permission_denied);

    // The link top/z is listed as a file, and top/skip without its g.
    EXPECT_EQ(Listing(disk, "top", false), P("file 0 top/a\n"
                                             "folder 0 top/b\n"
                                             "file 1 top/b/c\n"
                                             "folder 1 top/b/d\n"
                                             "enter failed top/b/d: Permission denied\n"
                                             "folder 0 top/e\n"
                                             "list error 1 top/e\n"
                                             "folder 0 top/skip\n"
                                             "file 0 top/z\n"));
}

TEST_F(WalkTest, CleanupLogsEveryFolderAndDeletionInWalkOrder) {
    disk.AddFile("top/.#.a", "x");
    disk.AddFile("top/a.#.b", "x");
    disk.AddFile("top/sub/.#.c", "x");
    disk.AddFile("top/sub/.#.ro", "x", true);
    disk.AddFile("top/sub/CVS/.#.d", "x");  // a CVS folder is walked like any other
    disk.AddLink("top/.#.link");            // no temporary file: cvs makes no links

    core.Run(Operation::kCleanTemporaries, "top");

    // Only names beginning with ".#." count, so a.#.b never appears; the link is Kept and the
    // read-only file is an Error, giving done 3 (the three Deleted) and errors 1.
    EXPECT_EQ(core.log, Folder("top") + Verdict("Deleted", P("top/.#.a")) +
                            Verdict("Kept", P("top/.#.link")) + Folder(P("top/sub")) +
                            Verdict("Deleted", P("top/sub/.#.c")) +
                            Verdict("Error", P("top/sub/.#.ro")) + Folder(P("top/sub/CVS")) +
                            Verdict("Deleted", P("top/sub/CVS/.#.d")));
    EXPECT_EQ(core.counts.done, 3);
    EXPECT_EQ(core.counts.errors, 1);
    EXPECT_TRUE(disk.Has("top/a.#.b"));
    EXPECT_TRUE(disk.Has("top/sub/.#.ro"));
    EXPECT_TRUE(disk.Has("top/.#.link"));
}

TEST_F(WalkTest, AfterAStopNoFolderIsEnteredButTheOpenOnesAreFinished) {
    for (const char* path :
         {"top/a/.#.1", "top/a/b/.#.2", "top/a/c/.#.3", "top/a/z/.#.4", "top/d/.#.5", "top/z/.#.6"})
        disk.AddFile(path, "x");
    // Stop as soon as top/a/b is entered.
    disk.onCall = [&](const char* action, const std::string& path) {
        // top/a/b is still entered and cleaned once stop is set, but top/a/c, top/a/z, top/d and
        // top/z are not.
        if (std::string(action) == "open folder" && path == P("top/a/b")) core.stop = true;
    };

    core.Run(Operation::kCleanTemporaries, "top");

    EXPECT_EQ(core.log, Folder("top") + Folder(P("top/a")) + Verdict("Deleted", P("top/a/.#.1")) +
                            Folder(P("top/a/b")) + Verdict("Deleted", P("top/a/b/.#.2")));
    EXPECT_EQ(core.counts.done, 2);
    EXPECT_TRUE(disk.Has("top/z/.#.6"));
}

TEST_F(WalkTest, AChangeRewritesTheOwnRootLastOnlyWhenNotStopped) {
    disk.AddFile("top/CVS/Root", kOld);
    disk.AddFile("top/CVS/Repository", "/cvs/mod\n");
    disk.AddFile("top/a/CVS/Root", kOld);
    disk.AddFile("top/a/CVS/Repository", "mod/a\n");
    disk.AddFile("top/b/CVS/Root", ":local:/elsewhere\n");
    disk.AddFile("top/c/CVS/Root", kOld);
    core.job.currentRoot = kOld;
    core.job.newRoot = kNew;

    // done 4 counts the Roots of a and c, the top Repository and the top Root; top/b's foreign
    // Root is Skipped, and the top's own files come after every subfolder.
    core.Run(Operation::kChangeRoot, "top");

    EXPECT_EQ(core.log, Folder("top") + Folder(P("top/a")) +
                            Verdict("Modified", P("top/a/CVS/Root")) + Folder(P("top/b")) +
                            Verdict("Skipped", P("top/b/CVS/Root")) + Folder(P("top/c")) +
                            Verdict("Modified", P("top/c/CVS/Root")) +
                            Verdict("Modified", P("top/CVS/Repository")) +
                            Verdict("Modified", P("top/CVS/Root")));
    EXPECT_EQ(core.counts.done, 4);
    EXPECT_EQ(core.counts.skipped, 1);
    EXPECT_EQ(disk.syncs, 1);
    // "/cvs/mod" gets the new repository path while the relative "mod/a" is left alone.
    EXPECT_EQ(disk.Content("top/CVS/Repository"), "/srv/cvs/mod\n");
    EXPECT_EQ(disk.Content("top/a/CVS/Repository"), "mod/a\n");

    // Stopped before the end: the own Root keeps the old root, so the same change finishes it.
    disk.AddFile("top/CVS/Root", kOld);
    disk.AddFile("top/d/CVS/Root", kOld);
    core.job.newRoot = kNew;
    // top/b is skipped before top/d is reached, so the stop comes before d's Root and before the
    // top's own Root.
    core.onPump = [](Recorder& r) {
        if (r.counts.skipped == 1) r.stop = true;
    };
    core.log.clear();
    core.Run(Operation::kChangeRoot, "top");
    EXPECT_EQ(disk.Content("top/CVS/Root"), kOld);
    EXPECT_EQ(disk.Content("top/d/CVS/Root"), kOld);
    // The own Root is not just left unchanged but never mentioned in the log.
    EXPECT_EQ(core.log.find(P("top/CVS/Root")), std::string::npos) << core.log;
}

}  // namespace
}  // namespace zendra::test
