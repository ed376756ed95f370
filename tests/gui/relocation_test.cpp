// The wizard relocating real checkouts made by the cvs client: afterwards cvs works in every
// folder against the new repository.
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

#include "cvs_sandbox.h"
#include "gui_support.h"
#include "log_view.h"

namespace zendra::test {
namespace {

using WizardRelocation = GuiTest;

// Needs a cvs client; the checkout's Repository files are made absolute and the repository is then
// moved, so the old paths lead nowhere.
TEST_F(WizardRelocation, ACheckoutWithAbsoluteRepositoriesAndANestedCheckoutFollowsItsRepository) {
    if (!HaveCvs()) GTEST_SKIP() << "the cvs client is not installed";
    CvsSandbox box(tmp.path());
    ASSERT_TRUE(box.ok) << "cvs could not make the repositories and checkouts";
    MakeRepositoryFilesAbsolute(box.wc);
    const std::string moved = tmp / "srv/cvs";
    std::filesystem::create_directories(tmp / "srv");
    std::filesystem::rename(box.repo, moved);

    Start(box.wc, Operation::kChangeRoot);
    ASSERT_EQ(dlg->Core().CurrentStep(), Step::kPrepare);
    InputEdit(*dlg)->setText(Text(moved));
    Ctl<QPushButton>(*dlg, kIdNext)->click();

    const std::string log(Log(*dlg)->text());
    // In each folder Repository must be modified, and before Root.
    for (const char* folder : {"", "/lib", "/lib/deep"}) {
        const std::string cvs = box.wc + folder + "/CVS/";
        const size_t repository = log.find(Verdict("Modified", cvs + "Repository"));
        EXPECT_NE(repository, std::string::npos) << log;
        EXPECT_LT(repository, log.find(Verdict("Modified", cvs + "Root"))) << log;
    }
    EXPECT_NE(log.find(Verdict("Skipped", box.wc + "/other/CVS/Root")), std::string::npos);
    // The log must end with exactly this summary.
    EXPECT_EQ(log.substr(log.size() - ChangeSummary(6, 1, 0).size()), ChangeSummary(6, 1, 0));

    // A quiet local update succeeding with no output means cvs reads each relocated folder without
    // complaint.
    for (const std::string& folder : CheckoutFolders(box.wc)) {
        std::string said;
        EXPECT_EQ(Cvs(folder, {"-q", "update", "-l"}, &said), 0) << folder << ": " << said;
        EXPECT_EQ(said, "") << folder;
    }
    std::string status;
    EXPECT_EQ(Cvs(box.wc + "/lib/deep", {"status", "c.c"}, &status), 0);
    // The status must name the file's archive under the moved repository.
    EXPECT_NE(status.find(moved + "/mod/lib/deep/c.c,v"), std::string::npos) << status;
}

}  // namespace
}  // namespace zendra::test
