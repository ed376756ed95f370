// The real libZendraVAVUVI.so through its exported function, in a process
// that starts without a QApplication, as frontend does. A Qt start-up routine
// puts a ModalDriver on every application object the library creates.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "ZendraVAVUVI.h"
#include "modal_driver.h"
#include "test.h"

namespace fs = std::filesystem;

namespace zendra::test {
namespace {

// The script for the next application object, and its driver.
std::vector<ModalDriver::Step> nextScript;
// QPointer becomes null when the driver is destroyed, as it is with the application object it is
// parented to.
QPointer<ModalDriver> currentDriver;

void attachDriver() {
    // Runs as each application object is built: the queued script moves to a new driver owned by
    // that object, and clearing leaves an empty script for any later one.
    currentDriver = new ModalDriver(std::move(nextScript), QCoreApplication::instance());
    nextScript.clear();
}

// Points at the TempDir that main keeps alive for the whole run.
TempDir* configHome = nullptr;

std::string settingsFile() {
    // main points XDG_CONFIG_HOME at that folder, so this is where the test expects the library's
    // settings file.
    return *configHome / "Zendra/ZendraVAVUVI.conf";
}

class PluginEntry : public ::testing::Test {
protected:
    void SetUp() override {
        cvs_ = QString::fromStdString(dir_ / "cvs");
        WriteFile(cvs_.toStdString(), "#!/bin/sh\n", 0755);
    }

    TempDir dir_;
    QString cvs_;
};

TEST_F(PluginEntry, OpensItsOwnApplicationAndKeepsTheSettingsForTheNextOpening) {
    // No application exists before the call, so the library has to create its own and, as 462
    // checks, remove it before returning.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    nextScript = {[&](QWidget* dialog) {
        zendra::test::setText(dialog, "programEdit", cvs_);
        zendra::test::setText(dialog, "rootEdit", QStringLiteral(":pserver:anon@host:/cvs"));
        dialog->findChild<QSpinBox*>(QStringLiteral("compressionSpin"))->setValue(7);
        dialog->findChild<QCheckBox*>(QStringLiteral("readOnlyCheck"))->setChecked(true);
        clickSoon(dialog, QDialogButtonBox::Ok);
    }};
    EXPECT_EQ(ZendraSccProperties(), 1);
    EXPECT_EQ(QCoreApplication::instance(), nullptr) << "the library's application was left";

    // The settings are checked as text lines in the stored file.
    const std::string stored = ReadFile(settingsFile());
    EXPECT_NE(stored.find("compression=7"), std::string::npos) << stored;
    EXPECT_NE(stored.find("root=:pserver:anon@host:/cvs"), std::string::npos) << stored;

    QString program, root;
    int compression = -1;
    bool readOnly = false;
    // The second opening records what the dialog shows, changes the root and cancels; 485 then
    // expects the file unchanged byte for byte.
    nextScript = {[&](QWidget* dialog) {
        program = zendra::test::text(dialog, "programEdit");
        root = zendra::test::text(dialog, "rootEdit");
        compression = dialog->findChild<QSpinBox*>(QStringLiteral("compressionSpin"))->value();
        readOnly = dialog->findChild<QCheckBox*>(QStringLiteral("readOnlyCheck"))->isChecked();
        zendra::test::setText(dialog, "rootEdit", QStringLiteral("/changed/but/cancelled"));
        clickSoon(dialog, QDialogButtonBox::Cancel);
    }};
    EXPECT_EQ(ZendraSccProperties(), 0);
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_EQ(program, cvs_);
    EXPECT_EQ(root, QStringLiteral(":pserver:anon@host:/cvs"));
    EXPECT_EQ(compression, 7);
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(ReadFile(settingsFile()), stored);
}

TEST_F(PluginEntry, ExplainsAnInvalidValueInAMessageBoxAndStoresNothingUntilFixed) {
    // The file may already hold an earlier test's values, so what matters is that it stays the
    // same while the warning is up.
    const std::string before = ReadFile(settingsFile());
    QString message;
    std::string storedWhileWarning;
    // The steps run in order for each modal window: the dialog with an unknown method, the warning
    // box, then the dialog again after the box closes.
    nextScript = {
        [&](QWidget* dialog) {
            zendra::test::setText(dialog, "programEdit", cvs_);
            zendra::test::setText(dialog, "rootEdit", QStringLiteral(":bogus:host:/cvs"));
            clickSoon(dialog, QDialogButtonBox::Ok);
        },
        [&](QWidget* box) {
            auto* messageBox = qobject_cast<QMessageBox*>(box);
            ASSERT_NE(messageBox, nullptr);
            message = messageBox->text();
            storedWhileWarning = ReadFile(settingsFile());
            clickSoon(messageBox->button(QMessageBox::Ok));
        },
        [&](QWidget* dialog) {
            zendra::test::setText(dialog, "rootEdit", QStringLiteral("/srv/cvs"));
            clickSoon(dialog, QDialogButtonBox::Ok);
        },
    };
    EXPECT_EQ(ZendraSccProperties(), 1);
    EXPECT_TRUE(message.contains(QStringLiteral("the method is none of those cvs knows")))
        << message.toStdString();
    EXPECT_EQ(storedWhileWarning, before);
    EXPECT_NE(ReadFile(settingsFile()).find("root=/srv/cvs"), std::string::npos);
}

TEST_F(PluginEntry, UsesTheHostsApplicationAndLeavesItAlone) {
    int argc = 1;
    char name[] = "host";
    char* argv[] = {name, nullptr};
    // Building this application runs attachDriver, whose empty-script driver is scheduled for
    // deletion so the driver created next answers the dialog instead.
    QApplication host(argc, argv);  // the start-up routine attaches a driver
    currentDriver->deleteLater();
    auto driver = std::make_unique<ModalDriver>(std::vector<ModalDriver::Step>{
        [](QWidget* dialog) { clickSoon(dialog, QDialogButtonBox::Cancel); }});

    EXPECT_EQ(ZendraSccProperties(), 0);
    EXPECT_EQ(driver->stepsTaken(), 1u);
    // The library must use the host's application and leave it in place.
    EXPECT_EQ(QCoreApplication::instance(), &host);
}

TEST(PluginLibrary, ExportsOnlyTheEntryPoint) {
    std::set<std::string> defined;
    // Only symbols the library defines with non-local binding are counted; imports and local
    // symbols are ignored.
    for (const DynamicSymbol& symbol : DynamicSymbols(ZENDRA_REAL_PLUGIN_PATH)) {
        if (symbol.defined && symbol.binding != "LOCAL") {
            defined.insert(symbol.name);
        }
    }
    EXPECT_EQ(defined, std::set<std::string>{"ZendraSccProperties"});
}

}  // namespace
}  // namespace zendra::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Settings go to a folder of this run; set before Qt first looks.
    zendra::test::TempDir home;
    zendra::test::configHome = &home;
    // Both variables are set before any application exists, so Qt sees the temporary config folder
    // and the caller's CVSROOT cannot reach the library.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home.path()));
    qputenv("CVSROOT", "");
    // Registered before any application exists, so every application object built later runs
    // attachDriver.
    qAddPreRoutine(zendra::test::attachDriver);
    return RUN_ALL_TESTS();
}
