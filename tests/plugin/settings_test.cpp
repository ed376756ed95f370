// The CVS provider's value checks, defaults and persistence.
#include <QSettings>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "cvs_settings.h"
#include "cvsroot_texts.h"
#include "test.h"

namespace fs = std::filesystem;
using namespace zendra::scc;

namespace zendra::test {
namespace {

// Sets or unsets an environment variable for the life of the object.
class EnvVar {
public:
    // The old value is copied into a std::string before setenv, which may invalidate the pointer
    // getenv returned. A null value unsets the variable.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    // Puts back the value saved at construction, or unsets the variable when there was none.
    ~EnvVar() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    // Not copied: the name must outlive the object; string literals do.
    const char* name_;
    std::optional<std::string> old_;
};

// Converts from UTF-8.
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// nullopt means no problem. The empty root is accepted too.
TEST(CvsRootCheck, AcceptsLocalAndRemoteRoots) {
    for (const char* root : {
             "",
             "/var/lib/cvsroot",
             "/",
             "/srv/cvs/with@sign",
             ":local:/srv/cvs",
             ":fork:/srv/cvs",
             ":pserver:anonymous@cvs.example.org:/cvsroot",
             ":pserver:cvs.example.org:2401/cvsroot",
             ":ext:me@host:/home/cvs",
             ":ext:host:/path/with@sign",
             ":extssh:me@host-1.example.org:/cvs",
             ":server:host:/cvs",
             ":gserver:host-name:/cvs",
             ":PSERVER:cvs.example.org:/cvsroot",  // methods ignore case
             ":pserver;proxy=proxy.example.org:host:/cvs",
             "/var/lib/cvs root",       // cvs reads a blank in a path
             ":pserver:@host:/x",       // no user: cvs takes the login name
             ":pserver:us/er@host:/x",  // the path begins at the first "/": host "us"
             ":pserver:host:/",
             ":kserver:10.0.0.1:/cvs",
             "me@host:/cvs",
             "host:/cvs",
             // CVSNT's forms, as the wizard and zendra-cvs take them.
             ":ssh:me@host:/cvs",
             ":sspi:host:/cvs",
             ":sserver:host:/cvs",
             ":ssh:me@host:22:/cvs",
             ":ssh:.@host:/cvs",
             ":ext:host:2401/x",
             ":local:C:/cvs",
             "C:\\cvs",
         }) {
        EXPECT_EQ(checkCvsRoot(QString::fromUtf8(root)), std::nullopt) << root;
    }
}

// An empty reason stands for the password message instead of the "cannot be used" one.
TEST(CvsRootCheck, RefusesMalformedRootsWithAReason) {
    struct Case {
        const char* root;
        const char* reason;
    };
    // The words of the wizard and zendra-cvs for a new root, "" for a stored password.
    const Case cases[] = {
        {"cvsroot", "the repository path is not absolute"},
        {"foo bar", "the repository path is not absolute"},
        {"relative/path", "the repository path is not absolute"},
        {":pserver:ho st:/x", "the host is not a host name"},
        {":pserver", "no ':' closes the method"},
        {":bogus:host:/x", "the method is none of those cvs knows"},
        {"::host:/x", "the method is none of those cvs knows"},
        {":local:relative", "the repository path is not absolute"},
        {":fork:", "the repository path is missing"},
        {":pserver:a@b@host:/x", "the host is not a host name"},
        {":gserver:host_name:/cvs", "the host is not a host name"},
        {":pserver:user:secret@host:/x", ""},  // parsed, but holds a password
        {":ext:user:pw@host:/x", ""},          // as CVSNT reads it, with a password
        {":pserver;bogus:host:/x",
         "an option of the method is unknown, has no value or a wrong one, or does not fit the "
         "method"},
        {":gserver;x-y=1:host:/x",
         "an option of the method is unknown, has no value or a wrong one, or does not fit the "
         "method"},
        {":pserver:user@:/x", "the host is missing"},
        {":pserver:host", "the repository path is missing"},
        {":pserver:bad!host:/x", "the host is not a host name"},
        {":pserver:host:cvsroot", "the repository path is missing"},
        {":pserver:host:99999/x", "the port is not a number from 1 to 65535"},
        {":pserver:host:0/x", "the port is not a number from 1 to 65535"},
        {":ext:host:abc/x", "the port is not a number from 1 to 65535"},
        {"host:relative", "the repository path is not absolute"},
    };
    // The forms, without the last one's line end.
    QString forms = QString::fromStdString(std::string(texts::CvsRootForms()));
    // The expected text ends with the forms, so their final line end is dropped before comparing.
    forms.chop(1);
    for (const Case& c : cases) {
        // ASSERT stops the test at the first accepted root, before *problem is dereferenced. For
        // "cvsroot" the expected text is "The default CVSROOT cannot be used by cvs: the
        // repository path is not absolute." then a blank line, then the forms.
        const auto problem = checkCvsRoot(QString::fromUtf8(c.root));
        ASSERT_TRUE(problem.has_value()) << c.root;
        // What is wrong, then the forms, each on a line of its own.
        const QString expected =
            *c.reason ? QStringLiteral("The default CVSROOT cannot be used by cvs: ") +
                            QString::fromUtf8(c.reason) + QStringLiteral(".\n\n") + forms
                      : QStringLiteral(
                            "The default CVSROOT cannot hold a password: \"cvs "
                            "login\" keeps it for you.");
        EXPECT_EQ(*problem, expected) << c.root;
    }
}

// Only a mode-0755 file given by absolute path passes. The cases below check each other refusal by
// a word in its message.
TEST(CvsProgramCheck, AcceptsOnlyAnExecutableFileByFullPath) {
    TempDir dir;
    const std::string executable = dir / "cvs";
    const std::string plain = dir / "notes.txt";
    WriteFile(executable, "#!/bin/sh\n", 0755);
    WriteFile(plain, "text\n", 0644);

    EXPECT_EQ(checkCvsProgram(q(executable)), std::nullopt);

    struct Case {
        std::string path;
        const char* reason;
    };
    // /dev/null exists and is not a folder, yet cannot be run, so it falls under the "not
    // executable" case. contains() matches a substring, so the message wording may vary around
    // these words.
    const Case cases[] = {
        {"", "Enter the path"},
        {"cvs", "not a full path"},
        {"bin/cvs", "not a full path"},
        {dir / "missing", "does not exist"},
        {dir.path(), "is a folder"},
        {plain, "not an executable program"},
        {"/dev/null", "not an executable program"},
    };
    for (const Case& c : cases) {
        const auto problem = checkCvsProgram(q(c.path));
        ASSERT_TRUE(problem.has_value()) << c.path;
        EXPECT_TRUE(problem->contains(QString::fromUtf8(c.reason)))
            << c.path << ": " << problem->toStdString();
    }
}

// Every level in the closed range passes; values just outside it on both sides, and a far one, are
// refused.
TEST(CompressionCheck, AcceptsZeroToNine) {
    for (int level = kMinCompression; level <= kMaxCompression; ++level) {
        EXPECT_EQ(checkCompression(level), std::nullopt) << level;
    }
    for (int level : {-1, 10, 100}) {
        EXPECT_TRUE(checkCompression(level).has_value()) << level;
    }
}

// The program comes from a PATH search. In the first case the missing first entry is skipped and
// dir's cvs is found; with emptyDir nothing is found and /usr/bin/cvs is used. CVSROOT is trimmed,
// so "  /srv/cvs  " becomes "/srv/cvs". An invalid or empty value gives an empty root.
TEST(CvsDefaults, ComeFromPathAndTheCvsrootVariable) {
    TempDir dir;
    const std::string cvs = dir / "cvs";
    WriteFile(cvs, "#!/bin/sh\n", 0755);
    const std::string emptyDir = dir / "empty";
    fs::create_directory(emptyDir);

    struct Case {
        std::string path;
        const char* cvsroot;  // nullptr: unset
        QString program;
        QString root;
    };
    const Case cases[] = {
        {"/nonexistent:" + dir.path(), nullptr, q(cvs), QString()},
        {emptyDir, nullptr, QStringLiteral("/usr/bin/cvs"), QString()},
        {emptyDir, ":pserver:anon@host:/cvs", QStringLiteral("/usr/bin/cvs"),
         QStringLiteral(":pserver:anon@host:/cvs")},
        {emptyDir, "  /srv/cvs  ", QStringLiteral("/usr/bin/cvs"), QStringLiteral("/srv/cvs")},
        {emptyDir, "not a root", QStringLiteral("/usr/bin/cvs"), QString()},
        {emptyDir, "", QStringLiteral("/usr/bin/cvs"), QString()},
    };
    for (const Case& c : cases) {
        // Labels each failure with the PATH and CVSROOT in use.
        SCOPED_TRACE(c.path + " / " + (c.cvsroot ? c.cvsroot : "(unset)"));
        // Both variables are restored at the end of each iteration, so cases do not leak into each
        // other or into later tests.
        EnvVar path("PATH", c.path.c_str());
        EnvVar root("CVSROOT", c.cvsroot);
        const CvsSettings defaults = defaultSettings();
        EXPECT_EQ(defaults.cvsProgram, c.program);
        EXPECT_EQ(defaults.cvsRoot, c.root);
        EXPECT_EQ(defaults.compression, kDefaultCompression);
        EXPECT_FALSE(defaults.readOnlyCheckout);
    }
}

// PATH points nowhere and CVSROOT is unset for every test, so defaultSettings() does not depend on
// the machine. These members are built before SetUp runs.
class CvsSettingsStore : public ::testing::Test {
protected:
    void SetUp() override {
        cvs_ = dir_ / "cvs";
        WriteFile(cvs_, "#!/bin/sh\n", 0755);
    }

    // The ini file lives in the per-test temporary folder.
    QString iniFile() const { return q(dir_ / "settings.ini"); }

    TempDir dir_;
    std::string cvs_;
    EnvVar path_{"PATH", "/nonexistent"};
    EnvVar root_{"CVSROOT", nullptr};
};

// An empty store must equal the defaults field for field, through CvsSettings' operator==.
TEST_F(CvsSettingsStore, NothingStoredGivesTheDefaults) {
    QSettings store(iniFile(), QSettings::IniFormat);
    EXPECT_EQ(loadSettings(store), defaultSettings());
}

// Compression 9 and a read-only checkout differ from the defaults, so a read that ignored the file
// would fail.
TEST_F(CvsSettingsStore, SavedValuesReadBackFromAFreshStore) {
    const CvsSettings saved{q(cvs_), QStringLiteral(":ext:me@host:/cvs"), 9, true};
    {
        // The inner scope destroys this QSettings, which writes it to disk, before the fresh one
        // reads the file.
        QSettings store(iniFile(), QSettings::IniFormat);
        ASSERT_TRUE(saveSettings(store, saved));
    }
    QSettings store(iniFile(), QSettings::IniFormat);
    EXPECT_EQ(loadSettings(store), saved);
}

// First file: every value is bad, including "perhaps" for a bool, so each one falls back and the
// whole result equals the defaults.
TEST_F(CvsSettingsStore, BadStoredValuesFallBackOneByOne) {
    WriteFile(iniFile().toStdString(),
              "[cvs]\n"
              "program=/nonexistent/cvs\n"
              "root=:bogus:x:/y\n"
              "compression=12\n"
              "readOnlyCheckout=perhaps\n");
    QSettings bad(iniFile(), QSettings::IniFormat);
    EXPECT_EQ(loadSettings(bad), defaultSettings());

    // Second file: a bad program and compression fall back while the valid root and flag are kept,
    // so each key is judged alone.
    WriteFile(iniFile().toStdString(),
              "[cvs]\n"
              "program=/nonexistent/cvs\n"
              "root=/srv/cvs\n"
              "compression=abc\n"
              "readOnlyCheckout=true\n");
    QSettings mixed(iniFile(), QSettings::IniFormat);
    const CvsSettings loaded = loadSettings(mixed);
    EXPECT_EQ(loaded.cvsProgram, defaultSettings().cvsProgram);
    EXPECT_EQ(loaded.cvsRoot, QStringLiteral("/srv/cvs"));
    EXPECT_EQ(loaded.compression, kDefaultCompression);
    EXPECT_TRUE(loaded.readOnlyCheckout);
}

TEST_F(CvsSettingsStore, ReportsAStoreThatCannotBeWritten) {
    // A regular file where the settings' folder would have to be: even root
    // cannot create anything beneath it.
    const std::string blocker = dir_ / "blocker";
    WriteFile(blocker, "");
    QSettings store(q(blocker + "/sub/settings.ini"), QSettings::IniFormat);
    // Every value is valid, so only the failed write can make saveSettings return false.
    EXPECT_FALSE(saveSettings(store, CvsSettings{q(cvs_), QString(), 1, false}));
}

}  // namespace
}  // namespace zendra::test
