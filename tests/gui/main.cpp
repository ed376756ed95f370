// GoogleTest main with the QApplication the dialog needs; runs offscreen unless told otherwise.
#include <QApplication>

#include <gtest/gtest.h>

#include "zendra_prompts.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // A question nobody queued an answer for fails its test instead of hanging it.
    zendra::Prompts::setUnattended(true);
    return RUN_ALL_TESTS();
}
