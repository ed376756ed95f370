// The CVS configuration dialog, driven in-process on the offscreen platform;
// its message boxes and picker are answered from Prompts' queues.
#include "cvs_config_dialog.h"
#include "modal_driver.h"
#include "test.h"
#include "zendra_prompts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>

#include <filesystem>

namespace fs = std::filesystem;
using namespace zendra::scc;

namespace zendra::test {
namespace {

// Converts the std::string paths that TempDir builds into QString.
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

template <typename T>
T* child(QWidget* dialog, const char* name) {
    // findChild searches all descendants by object name; a missing name records a non-fatal
    // failure naming it and returns null.
    T* found = dialog->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

void clickOk(QDialog& dialog) {
    // click() emits its signals before returning, so the dialog's OK handling has already run when
    // this returns.
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

// The text of every message box shown since the last reset, each checked to be a warning with
// an OK button under the dialog's title.
QStringList warnings(const QWidget& dialog) {
    QStringList texts;
    // Prompts records every box since its last reset, so callers reset before the action whose
    // warnings they count.
    for (const Prompts::Shown& box : Prompts::shown()) {
        EXPECT_EQ(box.icon, QMessageBox::Warning) << box.text.toStdString();
        EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        EXPECT_EQ(box.caption, dialog.windowTitle());
        texts << box.text;
    }
    return texts;
}

class ConfigDialog : public ::testing::Test {
protected:
    // Each test starts with no recorded prompts and a fake cvs program: a one-line shell script
    // with mode 0755, which is enough to pass the checks for an existing full path.
    void SetUp() override {
        Prompts::reset();
        cvs_ = q(dir_ / "cvs");
        WriteFile(cvs_.toStdString(), "#!/bin/sh\n", 0755);
    }
    // Resetting again keeps one test's queued answers and records out of the next.
    void TearDown() override { Prompts::reset(); }

    std::string iniPath() const { return dir_ / "settings.ini"; }
    std::string storedText() const { return ReadFile(iniPath()); }

    // Fills every field of the dialog.
    void enter(QWidget* dialog, const CvsSettings& values) {
        // Fields are set straight on the widgets, so any validation runs only when OK is clicked.
        child<QLineEdit>(dialog, "programEdit")->setText(values.cvsProgram);
        child<QLineEdit>(dialog, "rootEdit")->setText(values.cvsRoot);
        child<QSpinBox>(dialog, "compressionSpin")->setValue(values.compression);
        child<QCheckBox>(dialog, "readOnlyCheck")->setChecked(values.readOnlyCheckout);
    }

    TempDir dir_;
    QString cvs_;
    // Members initialize in declaration order, so dir_ exists before iniPath() is used to build
    // this QSettings.
    QSettings store_{q(iniPath()), QSettings::IniFormat};
};

TEST_F(ConfigDialog, ShowsTheStoredValues) {
    // CvsSettings fields in order: program, root, compression level, read-only checkout.
    const CvsSettings stored{cvs_, QStringLiteral(":pserver:me@host:/cvs"), 6, true};
    ASSERT_TRUE(saveSettings(store_, stored));

    CvsConfigDialog dialog(store_);
    EXPECT_EQ(child<QLineEdit>(&dialog, "programEdit")->text(), cvs_);
    EXPECT_EQ(child<QLineEdit>(&dialog, "rootEdit")->text(), stored.cvsRoot);
    EXPECT_EQ(child<QSpinBox>(&dialog, "compressionSpin")->value(), 6);
    EXPECT_TRUE(child<QCheckBox>(&dialog, "readOnlyCheck")->isChecked());
    // enteredSettings reads the widgets back, so it must equal what was saved and then loaded into
    // them.
    EXPECT_EQ(dialog.enteredSettings(), stored);
    EXPECT_FALSE(dialog.windowTitle().isEmpty());
}

TEST_F(ConfigDialog, ShowsTheDefaultsWhenNothingIsStored) {
    CvsConfigDialog dialog(store_);
    EXPECT_EQ(dialog.enteredSettings(), defaultSettings());
}

TEST_F(ConfigDialog, OkStoresValidValuesWithoutSurroundingBlanks) {
    CvsConfigDialog dialog(store_);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    // Blanks surround both the program path and the root; the reread at 251 expects them trimmed,
    // and compression 0 is kept as a valid value.
    enter(&dialog, {QStringLiteral("  ") + cvs_ + QStringLiteral(" "), QStringLiteral(" /srv/cvs "),
                    0, true});

    clickOk(dialog);

    // warnings is called a second time only when the check fails, to print the texts that were
    // shown.
    EXPECT_TRUE(warnings(dialog).isEmpty()) << warnings(dialog).join(u'\n').toStdString();
    EXPECT_EQ(accepted.count(), 1);
    QSettings reread(q(iniPath()), QSettings::IniFormat);
    EXPECT_EQ(loadSettings(reread), (CvsSettings{cvs_, QStringLiteral("/srv/cvs"), 0, true}));
}

TEST_F(ConfigDialog, OkRefusesInvalidValuesAndStoresNothing) {
    const QString folder = q(dir_.path());
    struct Case {
        QString program;
        QString root;
        const char* reason;
    };
    // Each case breaks one rule and gives a substring its warning must contain; the first four
    // have an empty root, which the valid cases accept, so their warning comes from the program
    // alone.
    const Case cases[] = {
        {QString(), QString(), "Enter the path"},
        {QStringLiteral("cvs"), QString(), "not a full path"},
        {folder, QString(), "is a folder"},
        {folder + QStringLiteral("/missing"), QString(), "does not exist"},
        {cvs_, QStringLiteral("relative"), "the repository path is not absolute"},
        {cvs_, QStringLiteral(":pserver:user:pw@host:/cvs"), "password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // A fresh dialog and a cleared record per case mean exactly one warning belongs to this
        // case.
        Prompts::reset();
        CvsConfigDialog dialog(store_);
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        enter(&dialog, {c.program, c.root, 5, true});

        clickOk(dialog);

        const QStringList shown = warnings(dialog);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown.front().contains(QString::fromUtf8(c.reason)))
            << shown.front().toStdString();
        EXPECT_EQ(accepted.count(), 0);
        // An empty file shows nothing was written, not even part of the values.
        EXPECT_EQ(storedText(), "");
    }
}

TEST_F(ConfigDialog, CancelStoresNothing) {
    CvsConfigDialog dialog(store_);
    enter(&dialog, {cvs_, QStringLiteral("/srv/cvs"), 8, true});
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(storedText(), "");
}

TEST_F(ConfigDialog, BrowseFillsInTheChosenProgram) {
    CvsConfigDialog dialog(store_);
    auto* edit = child<QLineEdit>(&dialog, "programEdit");
    auto* browse = child<QPushButton>(&dialog, "browseButton");
    const QString old = q(dir_ / "old/cvs");
    MakeDirs(dir_ / "old");
    edit->setText(old);

    // An empty answer stands for a cancelled picker, which must leave the field as it was.
    Prompts::setNextFile(QString());  // the user cancels the picker
    browse->click();
    EXPECT_EQ(edit->text(), old);

    Prompts::setNextFile(cvs_);
    browse->click();
    EXPECT_EQ(edit->text(), cvs_);

    // Both picks start at old: its folder exists, and the cancelled first pick did not change the
    // field.
    EXPECT_EQ(Prompts::pickerStarts(), (std::vector<QString>{old, old}));
    EXPECT_TRUE(Prompts::shown().empty());
}

TEST_F(ConfigDialog, BrowseStartsInUsrBinUnlessTheProgramIsAFullPathInAFolderThatExists) {
    const QString folder = q(dir_.path());
    struct Case {
        QString entered;
        QString start;
    };
    // Traced: the padded cvs_ is trimmed and used as is; a missing name in an existing folder, or
    // the folder itself, is kept; empty, bare, relative and missing-folder entries fall back to
    // /usr/bin.
    const Case cases[] = {
        {QStringLiteral("  ") + cvs_ + QStringLiteral(" "), cvs_},
        {folder + QStringLiteral("/not-yet"), folder + QStringLiteral("/not-yet")},
        {folder, folder},
        {QString(), QStringLiteral("/usr/bin")},
        {QStringLiteral("cvs"), QStringLiteral("/usr/bin")},
        {QStringLiteral("bin/cvs"), QStringLiteral("/usr/bin")},
        {folder + QStringLiteral("/missing/cvs"), QStringLiteral("/usr/bin")},
    };
    CvsConfigDialog dialog(store_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entered.toStdString());
        Prompts::reset();
        child<QLineEdit>(&dialog, "programEdit")->setText(c.entered);

        // With no queued answer the unattended picker cancels at once, so only its start folder is
        // recorded and the field keeps its text.
        child<QPushButton>(&dialog, "browseButton")->click();  // unattended: cancelled

        EXPECT_EQ(Prompts::pickerStarts(), std::vector<QString>{c.start});
        EXPECT_EQ(child<QLineEdit>(&dialog, "programEdit")->text(), c.entered);
    }
}

TEST_F(ConfigDialog, SaysSoWhenTheSettingsCannotBeWritten) {
    // blocker is a plain file, so the folders under blocker/sub cannot be created and saving
    // through this QSettings fails.
    const std::string blocker = dir_ / "blocker";
    WriteFile(blocker, "");
    QSettings unwritable(q(blocker + "/sub/settings.ini"), QSettings::IniFormat);
    CvsConfigDialog dialog(unwritable);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    enter(&dialog, {cvs_, QString(), 1, false});

    clickOk(dialog);

    const QStringList shown = warnings(dialog);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.front().contains(QStringLiteral("could not be saved")));
    EXPECT_EQ(accepted.count(), 0);
}

TEST_F(ConfigDialog, ModalRunReturnsOneForOkZeroForCancelAndKeepsTheSettings) {
    const CvsSettings chosen{cvs_, QStringLiteral(":ext:me@host:/cvs"), 7, true};
    {
        // Each block scopes one driver, so the first is gone before the second opening; the step
        // gets the modal widget, fills it and presses OK.
        ModalDriver driver({[&](QWidget* dialog) {
            enter(dialog, chosen);
            clickSoon(dialog, QDialogButtonBox::Ok);
        }});
        // The test expects runConfigDialog to return 1 for OK, after exactly one step and no
        // unexpected windows.
        EXPECT_EQ(runConfigDialog(store_), 1);
        EXPECT_EQ(driver.stepsTaken(), 1u);
        EXPECT_EQ(driver.unexpected(), 0);
    }

    // The second opening shows what the first one stored; Cancel keeps it.
    CvsSettings shown;
    {
        ModalDriver driver({[&](QWidget* dialog) {
            // The cast relies on the modal widget handed to this step being the CvsConfigDialog.
            shown = static_cast<CvsConfigDialog*>(dialog)->enteredSettings();
            enter(dialog, {cvs_, QString(), 2, false});
            clickSoon(dialog, QDialogButtonBox::Cancel);
        }});
        EXPECT_EQ(runConfigDialog(store_), 0);
        EXPECT_EQ(driver.unexpected(), 0);
    }
    // What the second opening showed, and what is on disk after its Cancel, both equal the values
    // the first opening stored.
    EXPECT_EQ(shown, chosen);
    QSettings reread(q(iniPath()), QSettings::IniFormat);
    EXPECT_EQ(loadSettings(reread), chosen);
}

}  // namespace
}  // namespace zendra::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The offscreen platform is chosen only when the caller named none, so the tests need no
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // A question nobody queued an answer for is answered at once instead of waiting for a user.
    zendra::Prompts::setUnattended(true);
    return RUN_ALL_TESTS();
}
