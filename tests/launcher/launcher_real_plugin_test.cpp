// The built frontend with the built libZendraVAVUVI.so on the offscreen
// platform: the dialog opens, and frontend ends once it has been closed.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "test.h"

namespace fs = std::filesystem;

namespace zendra::test {
namespace {

TEST(FrontendWithRealPlugin, EndsWithZeroWhenTheDialogIsClosed) {
    struct Case {
        const char* button;
        bool stores;
    };
    for (const Case c : {Case{"ok", true}, Case{"cancel", false}}) {
        SCOPED_TRACE(c.button);
        TempDir dir;
        const std::string config = dir / "config";
        const std::string cvs = dir / "cvs";
        WriteFile(cvs, "#!/bin/sh\n", 0755);

        Launch launch;
        launch.program = ZENDRA_FRONTEND_PATH;
        launch.arguments = {"--ignored"};
        launch.environment = {
            "PATH=/usr/bin:/bin",
            "HOME=" + dir.path(),
            "XDG_CONFIG_HOME=" + config,
            // No XDG_RUNTIME_DIR, as for root: Qt's notice of the folder it makes instead is not
            // shown.
            "QT_QPA_PLATFORM=offscreen",
            std::string("LD_PRELOAD=") + ZENDRA_DIALOG_CLOSER_PATH,
            std::string("ZENDRA_CLOSER_BUTTON=") + c.button,
            "ZENDRA_CLOSER_PROGRAM=" + cvs,
        };
        launch.workDir = dir.path();

        const Outcome outcome = runToEnd(launch);

        ASSERT_TRUE(outcome.finished);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err.find("XDG_RUNTIME_DIR"), std::string::npos) << outcome.err;
        const std::string stored = ReadFile(config + "/Zendra/ZendraVAVUVI.conf");
        if (c.stores) {
            EXPECT_NE(stored.find("program=" + cvs), std::string::npos) << stored;
        } else {
            EXPECT_EQ(stored, "");
        }
    }
}

}  // namespace
}  // namespace zendra::test
