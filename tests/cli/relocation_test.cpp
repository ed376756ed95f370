// zendra-cvs relocating real checkouts made by the cvs client: afterwards cvs works in every
// folder against the new repository.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include "cvs_sandbox.h"
#include "test.h"

namespace zendra::test {
namespace {

const std::string kProgram = ZENDRA_CVS_PATH;

class Relocation : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveCvs()) GTEST_SKIP() << "the cvs client is not installed";
        ASSERT_TRUE(box.ok) << "cvs could not make the repositories and checkouts";
    }

    ProgramResult SetRoot(const std::string& root, const std::vector<std::string>& more = {}) {
        std::vector<std::string> args = {kProgram, "set-root"};
        args.insert(args.end(), more.begin(), more.end());
        args.push_back(root);
        args.push_back("wc");
        ProgramOptions options;
        options.workDir = dir.path();
        return RunProgram(args, options);
    }

    // What cvs says in every folder of the checkout, each updated alone: "" when every update
    // went through quietly.
    std::string UpdateEverywhere(const std::vector<std::string>& options = {"-q", "update", "-l"}) {
        std::string said;
        for (const std::string& folder : CheckoutFolders(box.wc)) {
            std::string output;
            if (Cvs(folder, options, &output) != 0 || !output.empty())
                said += folder + ": " + output + "\n";
        }
        return said;
    }

    // The repository file cvs status names for file.
    std::string RepositoryOf(const std::string& folder, const std::string& file) {
        std::string output;
        Cvs(folder, {"status", file}, &output);
        std::istringstream in(output);
        for (std::string line; std::getline(in, line);) {
            const size_t at = line.find("Repository revision:");
            if (at != std::string::npos) return line.substr(line.find('/'));
        }
        return output;
    }

    TempDir dir;
    CvsSandbox box{dir.path()};
};

TEST_F(Relocation, AFolderCvsAddedAfterAnEarlierChangeIsChangedByTheNext) {
    const std::string moved = dir / "moved", again = dir / "again";
    std::filesystem::rename(box.repo, moved);
    ASSERT_EQ(SetRoot(moved, {"-q"}).status, 0);
    EXPECT_EQ(UpdateEverywhere(), "");

    // Someone adds a folder to the module; cvs update -d brings it, its Root written by cvs with
    // a line end, where the change above wrote none.
    ASSERT_EQ(Cvs(dir.path(), {"-Q", "-d", moved, "checkout", "-d", "other-wc", "mod"}), 0);
    WriteFile(dir / "other-wc/added/n.c", "int n;\n");
    ASSERT_EQ(Cvs(dir / "other-wc", {"-Q", "add", "added"}), 0);
    ASSERT_EQ(Cvs(dir / "other-wc/added", {"-Q", "add", "n.c"}), 0);
    ASSERT_EQ(Cvs(dir / "other-wc", {"-Q", "commit", "-m", "added"}), 0);
    ASSERT_EQ(Cvs(box.wc, {"-Q", "update", "-d"}), 0);
    ASSERT_EQ(ReadFile(box.wc + "/added/CVS/Root"), moved + "\n");

    std::filesystem::rename(moved, again);
    const ProgramResult change = SetRoot(again, {"-v"});
    EXPECT_EQ(change.status, 0) << change.out << change.err;
    EXPECT_NE(change.out.find("Modified: wc/added/CVS/Root"), std::string::npos);
    EXPECT_EQ(change.out.find("Skipped: wc/added"), std::string::npos) << change.out;
    EXPECT_EQ(UpdateEverywhere(), "");
    EXPECT_EQ(RepositoryOf(box.wc + "/added", "n.c"), again + "/mod/added/n.c,v");
}

TEST_F(Relocation, ACheckoutWithAbsoluteRepositoryFilesFollowsTheRepositoryPath) {
    MakeRepositoryFilesAbsolute(box.wc);
    ASSERT_EQ(ReadFile(box.wc + "/lib/CVS/Repository"), box.repo + "/mod/lib\n");
    const std::string moved = dir / "srv/cvs";
    std::filesystem::create_directories(dir / "srv");
    std::filesystem::rename(box.repo, moved);
    // Before: cvs cannot find the old path.
    ASSERT_EQ(Cvs(box.wc, {"-d", moved, "-q", "update"}) == 0 && UpdateEverywhere().empty(), false);

    const std::string before = TreeState(box.wc);
    const ProgramResult preview = SetRoot(moved, {"-n"});
    EXPECT_EQ(TreeState(box.wc), before);
    const ProgramResult change = SetRoot(moved);
    EXPECT_EQ(change.status, 0) << change.out << change.err;
    EXPECT_EQ(preview.out, change.out + "Dry run: nothing was changed.\n");
    for (const char* folder : {"wc", "wc/lib", "wc/lib/deep"}) {
        const std::string name = std::string(folder) + "/CVS/";
        EXPECT_NE(change.out.find("Modified: " + name + "Repository"), std::string::npos)
            << change.out;
        EXPECT_NE(change.out.find("Modified: " + name + "Root"), std::string::npos);
    }
    // The Repository comes before its Root; the nested checkout of the other repository is not
    // this one's and is left as it was.
    EXPECT_LT(change.out.find("Modified: wc/lib/CVS/Repository"),
              change.out.find("Modified: wc/lib/CVS/Root"));
    EXPECT_NE(change.out.find("6 files processed"), std::string::npos) << change.out;
    EXPECT_EQ(ReadFile(box.wc + "/lib/CVS/Repository"), moved + "/mod/lib\n");
    EXPECT_EQ(ReadFile(box.wc + "/other/CVS/Repository"), box.repo2 + "/other\n");
    EXPECT_EQ(ReadFile(box.wc + "/other/CVS/Root"), box.repo2 + "\n");

    EXPECT_EQ(UpdateEverywhere(), "");
    EXPECT_EQ(RepositoryOf(box.wc + "/lib/deep", "c.c"), moved + "/mod/lib/deep/c.c,v");
    EXPECT_EQ(RepositoryOf(box.wc + "/other", "o.c"), box.repo2 + "/other/o.c,v");
}

TEST_F(Relocation, SeveralOldRootsMoveEachRepositoryFileFromThePathOfItsOwnRoot) {
    // lib and lib/deep were checked out through a second path to the same repository, a link:
    // their Root and Repository files name it.
    MakeRepositoryFilesAbsolute(box.wc);
    const std::string link = dir / "link";
    std::filesystem::create_directory_symlink(box.repo, link);
    for (const char* folder : {"/lib/CVS/", "/lib/deep/CVS/"}) {
        const std::string cvs = box.wc + folder;
        WriteFile(cvs + "Root", link + "\n");
        std::string repository = ReadFile(cvs + "Repository");
        WriteFile(cvs + "Repository", link + repository.substr(box.repo.size()));
    }
    const std::string moved = dir / "srv/cvs";
    std::filesystem::create_directories(dir / "srv");
    std::filesystem::rename(box.repo, moved);

    std::vector<std::string> args = {kProgram, "set-root", "-v",  "--from", box.repo,
                                     "--from", link,       moved, "wc"};
    ProgramOptions options;
    options.workDir = dir.path();
    const ProgramResult change = RunProgram(args, options);
    EXPECT_EQ(change.status, 0) << change.out << change.err;
    EXPECT_NE(change.out.find("6 files processed\n1 files skipped\n"), std::string::npos)
        << change.out;
    EXPECT_EQ(ReadFile(box.wc + "/CVS/Repository"), moved + "/mod\n");
    EXPECT_EQ(ReadFile(box.wc + "/lib/CVS/Repository"), moved + "/mod/lib\n");
    EXPECT_EQ(ReadFile(box.wc + "/lib/deep/CVS/Repository"), moved + "/mod/lib/deep\n");
    EXPECT_EQ(UpdateEverywhere(), "");
    EXPECT_EQ(RepositoryOf(box.wc + "/lib/deep", "c.c"), moved + "/mod/lib/deep/c.c,v");
}

TEST_F(Relocation, ALocalCheckoutMovesToAPserverOnTheLoopback) {
    MakeRepositoryFilesAbsolute(box.wc);
    Pserver server(box.repo);
    if (!server.failure().empty()) GTEST_SKIP() << server.failure();
    const std::string home = dir / "home";
    std::filesystem::create_directories(home);
    std::string said;
    ASSERT_EQ(Cvs(dir.path(), {"-d", server.Root(), "login"}, &said, home), 0) << said;

    const ProgramResult change = SetRoot(server.Root());
    EXPECT_EQ(change.status, 0) << change.out << change.err;
    EXPECT_EQ(ReadFile(box.wc + "/lib/CVS/Root"), server.Root());

    // Against the server: the same path, so the Repository files stay; an update and a commit
    // go through it.
    EXPECT_EQ(ReadFile(box.wc + "/lib/CVS/Repository"), box.repo + "/mod/lib\n");
    for (const std::string& folder : CheckoutFolders(box.wc)) {
        if (folder == box.wc + "/other") continue;  // still on its local repository
        EXPECT_EQ(Cvs(folder, {"-q", "update", "-l"}, &said, home), 0) << folder << ": " << said;
        EXPECT_EQ(said, "") << folder;
    }
    WriteFile(box.wc + "/lib/b.c", "int b = 2;\n");
    EXPECT_EQ(Cvs(box.wc + "/lib", {"-Q", "commit", "-m", "through the server"}, &said, home), 0)
        << said;
    EXPECT_EQ(Cvs(dir.path(), {"-Q", "-d", box.repo, "checkout", "-d", "check", "mod"}), 0);
    EXPECT_EQ(ReadFile(dir / "check/lib/b.c"), "int b = 2;\n");
}

// The merge backup cvs leaves after a real conflict: a second checkout commits a change to
// lib/b.c, the first changes the same line and updates. While the conflict is open the backup is
// the user's text from before the merge: clean --merge-backups keeps it and says why; once the
// conflict is resolved and committed, it goes, and nothing else does.
using MergeBackups = Relocation;

TEST_F(MergeBackups, TheBackupOfAConflictIsKeptWhileItIsOpenAndGoesOnRequestOnceResolved) {
    ASSERT_EQ(Cvs(dir.path(), {"-Q", "-d", box.repo, "checkout", "-d", "wc2", "mod"}), 0);
    WriteFile(dir / "wc2/lib/b.c", "int b = 2;\n");
    ASSERT_EQ(Cvs(dir / "wc2", {"-Q", "commit", "-m", "two"}), 0);
    WriteFile(box.wc + "/lib/b.c", "int b = 3;\n");
    std::string said;
    Cvs(box.wc, {"update"}, &said);  // exits 1: a conflict
    ASSERT_NE(said.find("conflicts"), std::string::npos) << said;
    std::vector<std::string> backups;
    for (const std::string& entry : ListTree(box.wc + "/lib"))
        if (entry.starts_with(".#b.c.")) backups.push_back(entry);
    ASSERT_EQ(backups.size(), 1u) << "cvs made no merge backup: " << said;
    const std::string backup = "wc/lib/" + backups[0];
    EXPECT_EQ(ReadFile(dir / backup), "int b = 3;\n");  // the file as it was before the merge
    // Names of the same look that are not backups of a listed file.
    for (const char* name : {"lib/.#gone.c.1.1", "lib/.#b.c.1.1~", "lib/deep/.#b.c.1.1"})
        WriteFile(box.wc + "/" + name, "x");
    WriteFile(box.wc + "/.#.left", "x");

    ProgramOptions options;
    options.workDir = dir.path();
    const auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), kProgram);
        return RunProgram(args, options);
    };
    const std::string kept = "Kept: " + backup + ": Its file still has a merge conflict\n";
    // Without the request, only the ".#." file goes.
    ProgramResult result = run({"clean", "-n", "wc"});
    EXPECT_EQ(result.out,
              "Deleted: wc/.#.left\nFinished.\n1 files deleted\n0 errors\n"
              "Dry run: nothing was changed.\n");
    // With it, the backup of the open conflict is kept, in the dry run and the real run, and
    // said so; the log, the wizard's, tells what was done only.
    result = run({"clean", "-n", "--merge-backups", "wc"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find(kept), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("1 files deleted\n"), std::string::npos) << result.out;
    result = run({"clean", "--merge-backups", "--log", "clean.log", "wc"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find(kept), std::string::npos) << result.out;
    EXPECT_EQ(ReadFile(dir / "clean.log").find(backup), std::string::npos);
    EXPECT_NE(ReadFile(dir / "clean.log").find("\n\t1 files deleted\n"), std::string::npos);
    EXPECT_EQ(ReadFile(dir / backup), "int b = 3;\n");
    EXPECT_FALSE(Exists(box.wc + "/.#.left"));
    std::string status;
    EXPECT_EQ(Cvs(box.wc + "/lib", {"status", "b.c"}, &status), 0) << status;
    EXPECT_NE(status.find("Status: Unresolved Conflict"), std::string::npos) << status;

    // Resolved by hand (the markers gone, the file changed since the merge), then committed.
    WriteFile(box.wc + "/lib/b.c", "int b = 23;\n");
    const auto later =
        std::filesystem::last_write_time(box.wc + "/lib/b.c") + std::chrono::hours(1);
    std::filesystem::last_write_time(box.wc + "/lib/b.c", later);
    // Before the commit, CVS/Entries still marks the conflict: the backup stays.
    result = run({"clean", "--merge-backups", "wc"});
    EXPECT_NE(result.out.find(kept), std::string::npos) << result.out;
    ASSERT_EQ(Cvs(box.wc + "/lib", {"-Q", "commit", "-m", "resolved", "b.c"}, &said), 0) << said;
    result = run({"clean", "--merge-backups", "wc"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("Deleted: " + backup + "\n"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("Kept: "), std::string::npos) << result.out;
    EXPECT_FALSE(Exists(dir / backup));
    for (const char* name : {"lib/.#gone.c.1.1", "lib/.#b.c.1.1~", "lib/deep/.#b.c.1.1"})
        EXPECT_TRUE(Exists(box.wc + "/" + name)) << name;
    EXPECT_EQ(Cvs(box.wc + "/lib", {"status", "b.c"}, &status), 0) << status;
    EXPECT_NE(status.find("Status: Up-to-date"), std::string::npos) << status;
}

}  // namespace
}  // namespace zendra::test
