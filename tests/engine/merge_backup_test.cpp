// The merge backups ".#NAME.REV" that the cleanup deletes on request: which names they are, read
// from a folder's CVS/Entries, and the runs that delete them.
#include <gtest/gtest.h>

#include <algorithm>

#include "cvs_entries.h"
#include "dry_run_disk.h"
#include "recorder.h"

namespace zendra::test {
namespace {

TEST(CvsEntries, ListsTheFilesOfItsLinesAndNothingElse) {
    const std::string entries =
        "/a.c/1.2/Result of merge+Sun Dec 13 07:12:11 2026//\n"
        "/b.h/1.1.1.1/Sun Dec 13 07:12:11 2026/-kb/Tv1\r\n"
        "D/lib////\n"
        "/with space.txt/1.3/dummy timestamp//\n"
        "/nul\0name/1.1///\n"
        "//1.1///\n"  // no name
        "D\n"
        "garbage without slashes\n"
        "/cut short";  // no closing slash
    // The folder line starting with D is left out, the line ending in CRLF still yields b.h, and a
    // name with spaces is kept whole.
    EXPECT_EQ(EntriesFileNames(std::string_view(entries.data(), entries.size())),
              (std::set<std::string, std::less<>>{"a.c", "b.h", "with space.txt"}));
    // Empty text gives an empty set rather than failing.
    EXPECT_TRUE(EntriesFileNames("").empty());
}

TEST(CvsEntries, AConflictIsAPlusInTheTimeFieldOrAMarkerLineInTheFile) {
    const EntriesFiles files = ReadEntries(
        "/a.c/1.2/Result of merge+Sun Dec 13 07:12:11 2026//\n"  // as cvs update leaves it
        "/b.c/1.2/Result of merge//\n"                           // merged without conflict
        "/c.c/1.3/Sun Dec 13 07:12:11 2026//\r\n"                // committed since
        "/d.c/1.1/Sun Dec 13 07:12:11 2026/-kb+/\n"              // a '+' elsewhere
        "/e.c/1.1/x+y\n"                                         // no slash after TIME
        "/f.c/1.1\n");                                           // no TIME at all
    // Every file line is a name, whether or not it has a time field.
    EXPECT_EQ(files.names, (NameSet{"a.c", "b.c", "c.c", "d.c", "e.c", "f.c"}));
    // A conflict is a '+' in the field after the revision, read up to the next slash or the line's
    // end. So e.c counts though its line has no closing slash, while d.c's '+' in the options
    // field does not.
    EXPECT_EQ(files.inConflict, (NameSet{"a.c", "e.c"}));

    // Markers count only at the start of a line, and the opening one needs a blank after it. A
    // closing marker on a last line without a newline still counts, as do CRLF lines, and a lone
    // separator line is not enough.
    struct Case {
        const char* text;
        bool markers;
    } cases[] = {
        {"<<<<<<< util.c\nmine\n=======\ntheirs\n>>>>>>> 1.2\n", true},
        {"a\r\n<<<<<<< util.c\r\n", true},
        {"a\n>>>>>>> 1.2", true},
        {"<<<<<<<util.c\n", false},  // no blank after the marker
        {" <<<<<<< util.c\n", false},
        {"a <<<<<<< b\n=======\n", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HoldsConflictMarkers(c.text), c.markers) << c.text;
}

TEST(CvsEntries, AMergeBackupIsDotHashAListedNameADotAndARevision) {
    const std::set<std::string, std::less<>> listed = {"a.c", "Makefile", "v1.2", "x.1.2"};
    struct Case {
        const char* name;
        bool backup;
    };
    // A backup needs ".#" at the very start, then a listed name matched case for case, one dot,
    // and a revision with nothing after it.
    const Case cases[] = {
        {".#a.c.1.1.1.1", true}, {".#a.c.1.2", true},   {".#Makefile.1.14", true},
        {".#v1.2.1.3", true},    {".#x.1.2.1.1", true}, {".#a.c.10.200", true},
        {".#a.c", false},        {".#a.c.", false},     {".#a.c.1", false},  // no revision
        {".#a.c.1..2", false},   {".#a.c.1.2.", false}, {".#a.c..1.2", false},
        {".#a.c.1.2a", false},   {".#a.c.1.2~", false}, {".#a.c.-1.2", false},
        {".#b.c.1.2", false},    {".#A.c.1.2", false},  {"#a.c.1.2", false},  // not listed
        {".a.c.1.2", false},     {"x.#a.c.1.2", false}, {".#.a.c.1.2", false},
        {".#.1.2", false},       {".#1.2", false},      {"a.c.1.2", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsMergeBackup(c.name, listed), c.backup) << c.name;
        if (c.backup) {
            // HasMergeBackupForm checks the shape without the listing, so it must hold for every
            // name that IsMergeBackup accepts.
            EXPECT_TRUE(HasMergeBackupForm(c.name)) << c.name;
        }
    }
    // A revision is two or more groups of ASCII digits joined by single dots; zeros are allowed,
    // while a trailing blank, a comma or non-ASCII digits are not.
    for (const char* revision : {"1.1", "1.1.1.1", "12.345", "0.0"})
        EXPECT_TRUE(IsRevision(revision)) << revision;
    for (const char* text : {"", "1", "1.", ".1", "1..1", "1.a", "1.1 ", "1,1", "١.١"})
        EXPECT_FALSE(IsRevision(text)) << text;
}

// A working folder at top: its Entries lists a.c and lib.h, its subfolder lib's lists b.c.
void MakeWorkingFolder(const TempDir& top) {
    WriteFile(top / "CVS/Entries", "/a.c/1.2/Result of merge//\n/lib.h/1.1/x//\nD/lib////\n");
    WriteFile(top / "lib/CVS/Entries", "/b.c/1.1.1.1/x//\n");
    // Each folder's backups count only against its own Entries, so lib/.#a.c.1.1 stays because a.c
    // is listed in the top folder, not in lib. .#gone.c.1.1, .#a.c and .#a.c.1.1.orig are unlisted
    // or lack a clean revision, .#.x is an ordinary temporary file, and CVS/.#Entries.1.1 is
    // expected to stay too.
    for (const char* name :
         {"a.c", ".#a.c.1.1", ".#lib.h.1.1.1.1", ".#gone.c.1.1", ".#a.c", ".#a.c.1.1.orig", ".#.x",
          "lib/b.c", "lib/.#b.c.1.1.1.1", "lib/.#a.c.1.1", "CVS/.#Entries.1.1"})
        WriteFile(top / name, "x");
}

class MergeBackupTest : public EngineTest {
protected:
    // Every test of this fixture starts from that folder, built in the fixture's dir.
    void SetUp() override { MakeWorkingFolder(dir); }
};

TEST_F(MergeBackupTest, OnRequestTheBackupsOfListedFilesGoWithTheTemporaryFiles) {
    // Without the request, only the ".#." file goes.
    core.Run(Operation::kCleanTemporaries, top);
    // Only .#.x counts, since the backups are left alone without mergeBackups.
    EXPECT_EQ(core.counts.done, 1);
    EXPECT_FALSE(Exists(dir / ".#.x"));
    WriteFile(dir / ".#.x", "x");

    // With it, whatever the requests in flight, the same lines and files.
    for (const int jobs : {1, 16}) {
        SCOPED_TRACE(jobs);
        // Each pass builds its own folder, so the pass with 16 requests starts from the same tree
        // the single-request pass had.
        TempDir d;
        MakeWorkingFolder(d);
        Recorder run(&disk);
        run.job.mergeBackups = true;
        run.job.jobs = jobs;
        run.Run(Operation::kCleanTemporaries, d.path());
        // Four: the three backups of listed files plus .#.x.
        EXPECT_EQ(run.counts.done, 4);
        EXPECT_EQ(run.counts.errors, 0);
        EXPECT_NE(run.log.find(Verdict("Deleted", d / ".#a.c.1.1")), std::string::npos);
        EXPECT_NE(run.log.find(Verdict("Deleted", d / ".#lib.h.1.1.1.1")), std::string::npos);
        EXPECT_NE(run.log.find(Verdict("Deleted", d / "lib/.#b.c.1.1.1.1")), std::string::npos);
        EXPECT_EQ(
            ListTree(d.path()),
            (std::vector<std::string>{".#a.c", ".#a.c.1.1.orig", ".#gone.c.1.1", "CVS/",
                                      "CVS/.#Entries.1.1", "CVS/Entries", "a.c", "lib/",
                                      "lib/.#a.c.1.1", "lib/CVS/", "lib/CVS/Entries", "lib/b.c"}));
    }
}

TEST_F(MergeBackupTest, ADryRunListsTheSameAndAnUnreadableEntriesListsNothing) {
    // The dry run reaches the tree through DryRunDisk, counts the same four and deletes nothing.
    DryRunDisk dry(disk);
    Recorder preview(&dry);
    preview.job.mergeBackups = true;
    preview.Run(Operation::kCleanTemporaries, top);
    EXPECT_EQ(preview.counts.done, 4);
    EXPECT_TRUE(Exists(dir / ".#a.c.1.1"));

    // An Entries file that cannot be read leaves the backups of its folder; a failed deletion
    // is an error line, as for the temporary files.
    disk.failOpenFile.insert(dir / "lib/CVS/Entries");
    disk.failRemove.insert(dir / ".#lib.h.1.1.1.1");
    core.job.mergeBackups = true;
    core.Run(Operation::kCleanTemporaries, top);
    EXPECT_NE(preview.log.find(Verdict("Deleted", dir / ".#lib.h.1.1.1.1")), std::string::npos);
    EXPECT_NE(core.log.find(Verdict("Error", dir / ".#lib.h.1.1.1.1")), std::string::npos);
    // Done are .#.x and .#a.c.1.1. The lib.h backup's failed removal is the one error, and the
    // unreadable lib Entries adds none.
    EXPECT_EQ(core.counts.done, 2);
    EXPECT_EQ(core.counts.errors, 1);
    // With lib's listing unread, lib's backup stays.
    EXPECT_TRUE(Exists(dir / "lib/.#b.c.1.1.1.1"));
    EXPECT_FALSE(Exists(dir / ".#a.c.1.1"));
}

using ConflictTest = EngineTest;

TEST_F(ConflictTest, TheBackupOfAFileStillInConflictIsKeptWhateverItsNameAndGoesOnceResolved) {
    // a.c: Entries marks its conflict. b.c: Entries does not, but its text holds the markers.
    // .cvsignore: in conflict, its backup begins with ".#." as temporary files do.
    const std::string conflict =
        "/a.c/1.2/Result of merge+Sun Dec 13 07:12:11 2026//\n"
        "/b.c/1.2/Result of merge//\n"
        "/.cvsignore/1.2/Result of merge+Sun Dec 13 07:12:11 2026//\n";
    // a.c and .cvsignore carry the conflict mark in Entries; b.c does not, so only its text can
    // show the conflict.
    WriteFile(dir / "CVS/Entries", conflict);
    WriteFile(dir / "a.c", "int a;\n");
    WriteFile(dir / "b.c", "<<<<<<< b.c\nint b;\n=======\nint c;\n>>>>>>> 1.2\n");
    WriteFile(dir / ".cvsignore", "*.o\n");
    for (const char* backup : {".#a.c.1.1", ".#b.c.1.1", ".#.cvsignore.1.1"})
        WriteFile(dir / backup, "before the merge");

    for (const bool mergeBackups : {false, true}) {
        SCOPED_TRACE(mergeBackups);
        core.job.mergeBackups = mergeBackups;
        core.kept.clear();
        // Without mergeBackups only .#.cvsignore.1.1 is concerned, as it starts with ".#." like a
        // temporary file. With it, all three are backups, and each is kept for its file's
        // conflict.
        core.Run(Operation::kCleanTemporaries, top);
        // Nothing is deleted and nothing is an error in either pass.
        EXPECT_EQ(core.counts.done + core.counts.errors, 0) << core.log;
        std::vector<std::string> kept{dir /
                                      ".#.cvsignore.1.1: Its file still has a merge conflict"};
        if (mergeBackups) {
            kept.push_back(dir / ".#a.c.1.1: Its file still has a merge conflict");
            kept.push_back(dir / ".#b.c.1.1: Its file still has a merge conflict");
        }
        // Both lists are sorted so that only which files were kept, and why, is compared.
        std::sort(core.kept.begin(), core.kept.end());
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(core.kept, kept);
    }
    // The kept backups keep their bytes.
    for (const char* backup : {".#a.c.1.1", ".#b.c.1.1", ".#.cvsignore.1.1"})
        EXPECT_EQ(ReadFile(dir / backup), "before the merge") << backup;

    // Resolved: committed (Entries without the mark) and the markers gone.
    WriteFile(dir / "CVS/Entries",
              "/a.c/1.3/Sun Dec 13 08:00:00 2026//\n"
              "/b.c/1.3/Sun Dec 13 08:00:00 2026//\n"
              "/.cvsignore/1.3/Sun Dec 13 08:00:00 2026//\n");
    WriteFile(dir / "b.c", "int b;\n");
    core.kept.clear();
    core.Run(Operation::kCleanTemporaries, top);
    // mergeBackups is still true from the loop's last pass, so all three backups go, the
    // .cvsignore one among them.
    EXPECT_EQ(core.counts.done, 3) << core.log;
    EXPECT_TRUE(core.kept.empty());
    for (const char* backup : {".#a.c.1.1", ".#b.c.1.1", ".#.cvsignore.1.1"})
        EXPECT_FALSE(Exists(dir / backup)) << backup;
}

}  // namespace
}  // namespace zendra::test
