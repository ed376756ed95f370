// The dry run: both operations over a DryRunDisk change nothing and write the log, verdicts and
// reasons that the real run then writes, failures included.
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <map>

#include "dry_run_disk.h"
#include "recorder.h"

namespace zendra::test {
namespace {

// The current root keeps its line feed because a Root file's first line is compared with its line
// end; the new root has none, so a rewritten Root holds exactly kNew.
const std::string kOld = ":pserver:anon@old.example.org:/cvs\n";
const std::string kNew = ":ext:me@new.example.org:/srv/cvs";

// What a run left: its log, the causes of its errors and its counters.
struct Outcome {
    std::string log;
    std::vector<std::string> reasons;
    int done = 0, skipped = 0, errors = 0;
    // Defaulted equality lets one EXPECT_EQ hold the dry run to the real one on the whole log,
    // every reason in order, and all three counters.
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    out << o.log << "done " << o.done << ", skipped " << o.skipped << ", errors " << o.errors;
    for (const std::string& reason : o.reasons)
        out << "\n  " << reason;
    return out;
}

// A fresh Recorder per call starts with an empty log and zero counters, so the dry and the real
// run are measured alike; only the disk they are given differs.
Outcome RunOver(Disk& disk, Operation operation, const std::string& top) {
    Recorder core(&disk);
    core.job.currentRoot = kOld;
    core.job.newRoot = kNew;
    core.Run(operation, top);
    return {core.log, core.reasons, core.counts.done, core.counts.skipped, core.counts.errors};
}

class DryRunTest : public ::testing::Test {
protected:
    // Runs operation dry, then for real, over the same test disk; checks that the dry run changed
    // nothing and foresaw the real run exactly. The real run's outcome.
    Outcome DryThenReal(Operation operation) {
        // A snapshot of the tree, compared after the dry run to show it changed nothing on disk.
        const std::string before = TreeState(top);
        // Wraps the same TestDisk, so the failures a test injects into disk meet the dry run too,
        // and the equality below demands it report them as the real run does.
        DryRunDisk dry(disk);
        const Outcome foreseen = RunOver(dry, operation, top);
        EXPECT_EQ(TreeState(top), before) << "the dry run changed the tree";
        Outcome real = RunOver(disk, operation, top);
        EXPECT_EQ(foreseen, real);
        return real;
    }
    TempDir dir;
    TestDisk disk;
    const std::string& top = dir.path();
};

TEST_F(DryRunTest, ACleanupIsForeseenWithItsFailures) {
    // Three of these go: .#.plain, sub/.#.deep and CVS/.#.Entries.1; the protected and injected
    // files fail, keep.c lacks the prefix and closed is never read.
    for (const char* name : {".#.plain", ".#.protected", ".#.injected", "keep.c", "sub/.#.deep",
                             "closed/.#.unseen", "CVS/.#.Entries.1"}) {
        WriteFile(dir / name, "x");
    }
    MakeReadOnly(dir / ".#.protected");
#ifndef _WIN32
    // Kept: cvs makes no links.
    ASSERT_EQ(symlink("/etc/hostname", (dir / "sub/.#.link").c_str()), 0);
#endif
    disk.failRemove.insert(dir / ".#.injected");
    disk.failOpenDir.insert(dir / "closed");

    const Outcome real = DryThenReal(Operation::kCleanTemporaries);

    EXPECT_EQ(real.done, 3) << real;
    // A reason is the path, a colon and the cause; the closed folder gives one reason of its own,
    // and its file is never reached.
    EXPECT_EQ(real.reasons, (std::vector<std::string>{dir / ".#.injected: Permission denied",
                                                      dir / ".#.protected: File is read-only",
                                                      dir / "closed: Permission denied"}));
    EXPECT_FALSE(Exists(dir / ".#.plain"));
    EXPECT_TRUE(Exists(dir / ".#.protected"));
}

TEST_F(DryRunTest, AChangeOfRootIsForeseenWithItsFailures) {
    WriteFile(dir / "CVS/Root", kOld);
    WriteFile(dir / "plain/CVS/Root", kOld);
    // A CR LF line end still matches kOld, so this Root counts among the four rewritten.
    WriteFile(dir / "crlf/CVS/Root", ":pserver:anon@old.example.org:/cvs\r\n");
    WriteFile(dir / "other/CVS/Root", ":local:/elsewhere\n");
    WriteFile(dir / "protected/CVS/Root", kOld);  // lifted, rewritten
    MakeReadOnly(dir / "protected/CVS/Root");
    WriteFile(dir / "linked/CVS/Root", kOld);  // written in place
    // The second name sees the new root only because the file is written in place.
    MakeHardLink(dir / "linked/CVS/Root", dir / "linked-root");
    MakeDirs(dir / "folder/CVS/Root");  // not a regular file
    WriteFile(dir / "no-replace/CVS/Root", kOld);
    disk.failReplace.insert(dir / "no-replace/CVS/Root");
    WriteFile(dir / "stuck/CVS/Root", kOld);
    // Forced read-only with a lift that fails, so this Root can be neither made writable nor
    // rewritten.
    disk.forceReadOnly.insert(dir / "stuck/CVS/Root");
    disk.failMakeWritable.insert(dir / "stuck/CVS/Root");

    const Outcome real = DryThenReal(Operation::kChangeRoot);

    // The errors leave the folder's own Root for the same change run again.
    EXPECT_EQ(real.done, 4) << real;
    EXPECT_EQ(ReadFile(dir / "CVS/Root"), kOld);
    // Other's Root names another repository, so it is the one skipped; plain, crlf, protected and
    // linked make the four done.
    EXPECT_EQ(real.skipped, 1);
    EXPECT_EQ(real.reasons,
              (std::vector<std::string>{dir / "folder/CVS/Root: Not a regular file",
                                        dir / "no-replace/CVS/Root: Permission denied",
                                        dir / "stuck/CVS/Root: Permission denied"}));
    EXPECT_EQ(ReadFile(dir / "protected/CVS/Root"), kNew);
    EXPECT_EQ(ReadFile(dir / "linked-root"), kNew);
}

#ifndef _WIN32  // users, permission bits, sticky folders
// Tells Root files from temporary ones by the last component, which picks the content written, the
// operation's log searched and the verdict expected.
bool IsRoot(std::string_view path) {
    return path.ends_with("/Root");
}

TEST_F(DryRunTest, AsAnUnprivilegedUserTheRefusalsOfTheSystemAreForeseen) {
    // Only root can hand files to another owner and switch users; the engine itself then runs as
    // nobody.
    if (!CanSwitchUser()) GTEST_SKIP() << "needs root to run as another user";
    struct Case {
        const char* path;
        uid_t owner;
        mode_t mode;
        const char* reason;  // of the real run; empty when it succeeds
    } cases[] = {
        {"open/.#.mine-rw", kNobody, 0644, ""},
        {"open/.#.mine-ro", kNobody, 0444, "File is read-only"},
        {"open/.#.roots-rw", 0, 0644, "File is read-only"},  // we may not write it
        {"open/.#.roots-open", 0, 0666, ""},
        {"sticky/.#.roots-open", 0, 0666, "Operation not permitted"},
        {"sticky/.#.mine", kNobody, 0644, ""},
        {"shut/.#.mine", kNobody, 0644, "Permission denied"},  // a folder we may not write
        {"a/CVS/Root", 0, 0666, ""},                           // written in place
        {"b/CVS/Root", kNobody, 0444, ""},                     // ours: lifted, written in place
        {"c/CVS/Root", 0, 0644, "Operation not permitted"},    // its protection is not ours
        {"d/CVS/Root", kNobody, 0000, "Permission denied"},    // not readable
    };
    // sticky has the sticky bit, so nobody cannot remove root's file there; shut belongs to nobody
    // but is 0555, so even its owner cannot remove entries.
    const std::map<std::string, mode_t> folders = {
        {"open", 0777},  {"sticky", 01777}, {"shut", 0555}, {"a/CVS", 0755},
        {"b/CVS", 0755}, {"c/CVS", 0777},   {"d/CVS", 0777}};
    ASSERT_EQ(chmod(top.c_str(), 0755), 0);
    // The files are made before the folders are locked down below, while every folder can still be
    // written.
    for (const Case& c : cases) {
        const std::string path = dir / c.path;
        WriteFile(path, IsRoot(c.path) ? kOld : "x");
        ASSERT_EQ(chown(path.c_str(), c.owner, kNoGroup), 0);
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    }
    for (const auto& [folder, mode] : folders) {
        ASSERT_EQ(chown((dir / folder).c_str(), folder == "shut" ? kNobody : 0, kNoGroup), 0);
        ASSERT_EQ(chmod((dir / folder).c_str(), mode), 0);
    }
    // Each run as nobody builds its own TestDisk with nothing injected, wrapped in a DryRunDisk
    // for the dry run, and returns the log followed by one reason per line.
    auto runAsNobody = [&](Operation operation, bool dry) {
        return RunAsNobody([&] {
            TestDisk nobodyDisk;
            DryRunDisk dryDisk(nobodyDisk);
            Outcome o = RunOver(dry ? static_cast<Disk&>(dryDisk) : nobodyDisk, operation, top);
            std::string text = o.log;
            for (const std::string& reason : o.reasons)
                text += reason + "\n";
            return text;
        });
    };

    // Indexed by the operation's value; the checks below read index 0 for Root files and 1 for
    // temporary files.
    std::string real[2];
    for (Operation operation : {Operation::kCleanTemporaries, Operation::kChangeRoot}) {
        const std::string before = TreeState(top);
        const std::string foreseen = runAsNobody(operation, true);
        // ASSERT stops the test here, before a real run could act on a tree the dry run already
        // changed.
        ASSERT_EQ(TreeState(top), before) << "the dry run changed the tree";
        std::string& done = real[static_cast<int>(operation)];
        done = runAsNobody(operation, false);
        EXPECT_EQ(done, foreseen) << "operation " << static_cast<int>(operation);
    }
    for (const Case& c : cases) {
        const std::string path = dir / c.path;
        const std::string& log = real[IsRoot(c.path) ? 0 : 1];
        if (*c.reason) {
            // The reason appears as path, colon, cause and a line feed, as runAsNobody joins them.
            EXPECT_NE(log.find(path + ": " + c.reason + "\n"), std::string::npos) << path << log;
        } else {
            EXPECT_NE(log.find(Verdict(IsRoot(c.path) ? "Modified" : "Deleted", path)),
                      std::string::npos)
                << path << log;
        }
        if (IsRoot(c.path)) {
            // A refused Root keeps kOld; one written holds kNew.
            EXPECT_EQ(ReadFile(path), *c.reason ? kOld : kNew) << c.path;
        } else {
            // A temporary file whose removal was refused is still there.
            EXPECT_EQ(Exists(path), *c.reason != 0) << c.path;
        }
    }
}

#endif

}  // namespace
}  // namespace zendra::test
