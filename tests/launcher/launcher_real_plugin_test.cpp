// The built frontend with the built libZendraVAVUVI.so on the offscreen
// platform: the dialog opens, and frontend ends once it has been closed.
#include "child_process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace fs = std::filesystem;
using zendra::test::Launch;
using zendra::test::Outcome;
using zendra::test::readFile;
using zendra::test::runToEnd;
using zendra::test::TempDir;
using zendra::test::writeFile;

namespace {

TEST(FrontendWithRealPlugin, EndsWithZeroWhenTheDialogIsClosed) {
    struct Case {
        const char* button;
        bool stores;
    };
    for (const Case c : {Case{"ok", true}, Case{"cancel", false}}) {
        SCOPED_TRACE(c.button);
        TempDir dir;
        const fs::path config = dir.path() / "config";
        const fs::path runtime = dir.path() / "runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        const std::string cvs = (dir.path() / "cvs").string();
        writeFile(cvs, "#!/bin/sh\n", 0755);

        Launch launch;
        launch.program = ZENDRA_FRONTEND_PATH;
        launch.arguments = {"--ignored"};
        launch.environment = {
            "PATH=/usr/bin:/bin",
            "HOME=" + dir.path().string(),
            "XDG_CONFIG_HOME=" + config.string(),
            "XDG_RUNTIME_DIR=" + runtime.string(),
            "QT_QPA_PLATFORM=offscreen",
            std::string("LD_PRELOAD=") + ZENDRA_DIALOG_CLOSER_PATH,
            std::string("ZENDRA_CLOSER_BUTTON=") + c.button,
            "ZENDRA_CLOSER_PROGRAM=" + cvs,
        };
        launch.workDir = dir.path().string();
        launch.stdoutFile = (dir.path() / "stdout").string();
        launch.stderrFile = (dir.path() / "stderr").string();

        const Outcome outcome = runToEnd(launch);

        ASSERT_TRUE(outcome.finished);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ(outcome.out, "");
        const std::string stored = readFile((config / "Zendra" / "ZendraVAVUVI.conf").string());
        if (c.stores) {
            EXPECT_NE(stored.find("program=" + cvs), std::string::npos) << stored;
        } else {
            EXPECT_EQ(stored, "");
        }
    }
}

}  // namespace
