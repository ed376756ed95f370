// The CVS configuration dialog, driven in-process on the offscreen platform
// with prompts that answer at once.
#include "child_process.h"
#include "cvs_config_dialog.h"
#include "fake_prompts.h"
#include "modal_driver.h"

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
using zendra::test::clickSoon;
using zendra::test::FakePrompts;
using zendra::test::ModalDriver;
using zendra::test::readFile;
using zendra::test::TempDir;
using zendra::test::writeFile;

namespace {

// Converts a std::string path to QString, reading its bytes as UTF-8.
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// Looks a widget up by object name; a missing widget records a non-fatal failure that names it,
// and the null pointer is still returned to the caller.
template <typename T>
T* child(QWidget* dialog, const char* name) {
    T* found = dialog->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Presses OK through the dialog's button box; findChild returns the first QDialogButtonBox it
// finds, so the dialog is taken to hold just one.
void clickOk(QDialog& dialog) {
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

// Each test gets its own temporary folder that holds an executable "cvs" script and the INI file
// behind store_, so no test sees another's settings.
class ConfigDialog : public ::testing::Test {
protected:
    // The script is written with mode 0755 so that it exists, is a file and is runnable, which
    // lets validation accept cvs_ as an absolute program path.
    void SetUp() override {
        cvs_ = q((dir_.path() / "cvs").string());
        writeFile(cvs_.toStdString(), "#!/bin/sh\n", 0755);
    }

    std::string iniPath() const { return (dir_.path() / "settings.ini").string(); }
    // Reads the INI file straight from disk; the tests compare it with "" to show that nothing
    // reached the file.
    std::string storedText() const { return readFile(iniPath()); }

    // Fills every field of the dialog.
    void enter(QWidget* dialog, const CvsSettings& values) {
        child<QLineEdit>(dialog, "programEdit")->setText(values.cvsProgram);
        child<QLineEdit>(dialog, "rootEdit")->setText(values.cvsRoot);
        child<QSpinBox>(dialog, "compressionSpin")->setValue(values.compression);
        child<QCheckBox>(dialog, "readOnlyCheck")->setChecked(values.readOnlyCheckout);
    }

    // dir_ is declared before store_, so the folder exists when store_'s initializer calls
    // iniPath(); putting store_ first would build the path from a TempDir that is not yet
    // constructed.
    TempDir dir_;
    QString cvs_;
    QSettings store_{q(iniPath()), QSettings::IniFormat};
    FakePrompts prompts_;
};

// Round trip: values saved through saveSettings show in each field, and enteredSettings() rebuilds
// an equal CvsSettings, compression 6 and the checked box included.
TEST_F(ConfigDialog, ShowsTheStoredValues) {
    const CvsSettings stored{cvs_, QStringLiteral(":pserver:me@host:/cvs"), 6, true};
    ASSERT_TRUE(saveSettings(store_, stored));

    CvsConfigDialog dialog(store_, prompts_);
    EXPECT_EQ(child<QLineEdit>(&dialog, "programEdit")->text(), cvs_);
    EXPECT_EQ(child<QLineEdit>(&dialog, "rootEdit")->text(), stored.cvsRoot);
    EXPECT_EQ(child<QSpinBox>(&dialog, "compressionSpin")->value(), 6);
    EXPECT_TRUE(child<QCheckBox>(&dialog, "readOnlyCheck")->isChecked());
    EXPECT_EQ(dialog.enteredSettings(), stored);
    EXPECT_FALSE(dialog.windowTitle().isEmpty());
}

TEST_F(ConfigDialog, ShowsTheDefaultsWhenNothingIsStored) {
    CvsConfigDialog dialog(store_, prompts_);
    EXPECT_EQ(dialog.enteredSettings(), defaultSettings());
}

// The program and root are typed with blanks around them; after OK the file holds them trimmed,
// and a compression of 0 is kept as entered.
TEST_F(ConfigDialog, OkStoresValidValuesWithoutSurroundingBlanks) {
    CvsConfigDialog dialog(store_, prompts_);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    enter(&dialog, {QStringLiteral("  ") + cvs_ + QStringLiteral(" "), QStringLiteral(" /srv/cvs "),
                    0, true});

    clickOk(dialog);

    EXPECT_TRUE(prompts_.warnings.isEmpty()) << prompts_.warnings.join(u'\n').toStdString();
    EXPECT_EQ(accepted.count(), 1);
    // A fresh QSettings on the same path checks what reached the file, not what store_ holds in
    // memory.
    QSettings reread(q(iniPath()), QSettings::IniFormat);
    EXPECT_EQ(loadSettings(reread), (CvsSettings{cvs_, QStringLiteral("/srv/cvs"), 0, true}));
}

// Each case gets its own prompts and dialog, so exactly one warning per case can be counted;
// reason is a fragment that the warning text must contain.
TEST_F(ConfigDialog, OkRefusesInvalidValuesAndStoresNothing) {
    const QString folder = q(dir_.path().string());
    struct Case {
        QString program;
        QString root;
        const char* reason;
    };
    const Case cases[] = {
        {QString(), QString(), "Enter the path"},
        {QStringLiteral("cvs"), QString(), "not a full path"},
        {folder, QString(), "is a folder"},
        {folder + QStringLiteral("/missing"), QString(), "does not exist"},
        {cvs_, QStringLiteral("relative"), "neither an absolute path"},
        {cvs_, QStringLiteral(":pserver:user:pw@host:/cvs"), "password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        FakePrompts prompts;
        CvsConfigDialog dialog(store_, prompts);
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        enter(&dialog, {c.program, c.root, 5, true});

        clickOk(dialog);

        ASSERT_EQ(prompts.warnings.size(), 1);
        EXPECT_TRUE(prompts.warnings.front().contains(QString::fromUtf8(c.reason)))
            << prompts.warnings.front().toStdString();
        EXPECT_EQ(accepted.count(), 0);
        // No case is ever accepted, so the file must still be empty after every case, not just the
        // first.
        EXPECT_EQ(storedText(), "");
    }
}

TEST_F(ConfigDialog, CancelStoresNothing) {
    CvsConfigDialog dialog(store_, prompts_);
    enter(&dialog, {cvs_, QStringLiteral("/srv/cvs"), 8, true});
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(storedText(), "");
}

TEST_F(ConfigDialog, BrowseFillsInTheChosenProgram) {
    CvsConfigDialog dialog(store_, prompts_);
    auto* edit = child<QLineEdit>(&dialog, "programEdit");
    auto* browse = child<QPushButton>(&dialog, "browseButton");
    edit->setText(QStringLiteral("/opt/old/cvs"));

    prompts_.programToChoose.clear();  // the user cancels the chooser
    browse->click();
    EXPECT_EQ(edit->text(), QStringLiteral("/opt/old/cvs"));

    prompts_.programToChoose = cvs_;
    browse->click();
    EXPECT_EQ(edit->text(), cvs_);

    // Both chooser openings start from the old path, because the cancelled first one left the
    // field unchanged.
    EXPECT_EQ(prompts_.offeredPrograms,
              (QStringList{QStringLiteral("/opt/old/cvs"), QStringLiteral("/opt/old/cvs")}));
}

// A plain file named blocker stands where a folder is needed, so the settings file below it cannot
// be created; OK must then warn with "could not be saved" and leave the dialog unaccepted.
TEST_F(ConfigDialog, SaysSoWhenTheSettingsCannotBeWritten) {
    const std::string blocker = (dir_.path() / "blocker").string();
    writeFile(blocker, "");
    QSettings unwritable(q(blocker + "/sub/settings.ini"), QSettings::IniFormat);
    CvsConfigDialog dialog(unwritable, prompts_);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    enter(&dialog, {cvs_, QString(), 1, false});

    clickOk(dialog);

    ASSERT_EQ(prompts_.warnings.size(), 1);
    EXPECT_TRUE(prompts_.warnings.front().contains(QStringLiteral("could not be saved")));
    EXPECT_EQ(accepted.count(), 0);
}

// Each ModalDriver step runs on the dialog that runConfigDialog shows modally; runConfigDialog
// returns 1 after OK and 0 after Cancel, and unexpected() must stay zero.
TEST_F(ConfigDialog, ModalRunReturnsOneForOkZeroForCancelAndKeepsTheSettings) {
    const CvsSettings chosen{cvs_, QStringLiteral(":ext:me@host:/cvs"), 7, true};
    {
        ModalDriver driver({[&](QWidget* dialog) {
            enter(dialog, chosen);
            clickSoon(dialog, QDialogButtonBox::Ok);
        }});
        EXPECT_EQ(runConfigDialog(store_, prompts_), 1);
        EXPECT_EQ(driver.stepsTaken(), 1u);
        EXPECT_EQ(driver.unexpected(), 0);
    }

    // The second opening shows what the first one stored; Cancel keeps it.
    CvsSettings shown;
    {
        ModalDriver driver({[&](QWidget* dialog) {
            // The cast relies on the driver passing in the dialog that runConfigDialog opened.
            shown = static_cast<CvsConfigDialog*>(dialog)->enteredSettings();
            enter(dialog, {cvs_, QString(), 2, false});
            clickSoon(dialog, QDialogButtonBox::Cancel);
        }});
        EXPECT_EQ(runConfigDialog(store_, prompts_), 0);
        EXPECT_EQ(driver.unexpected(), 0);
    }
    // shown is filled through the reference capture while the second modal run is going on, so it
    // is checked only after that block.
    EXPECT_EQ(shown, chosen);
    QSettings reread(q(iniPath()), QSettings::IniFormat);
    EXPECT_EQ(loadSettings(reread), chosen);
}

}  // namespace

// InitGoogleTest runs first and removes its own flags from argc/argv before QApplication sees
// them.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The offscreen platform is set only when QT_QPA_PLATFORM is unset or empty, so a caller can
    // still choose another; it must be set before QApplication is built, since the platform is
    // picked then.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
