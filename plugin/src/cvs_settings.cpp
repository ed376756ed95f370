/*
 * Provides the CVS provider's default settings, per-value checks that word refusals for the user,
 * and loading and saving through a QSettings store under four cvs/ keys. loadSettings starts from
 * defaultSettings and takes each stored value only when it is present and passes its check, so a
 * hand-edited store never reaches the dialog with an invalid value. saveSettings writes without
 * checking, so callers run the checks first.
 */
#include "cvs_settings.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <string_view>

#include "cvsroot.h"

namespace zendra::scc {

namespace {

// Renaming a key makes loadSettings fall back to that value's default, because the old entry is no
// longer found.
const QString kProgramKey = QStringLiteral("cvs/program");
const QString kRootKey = QStringLiteral("cvs/root");
const QString kCompressionKey = QStringLiteral("cvs/compression");
const QString kReadOnlyKey = QStringLiteral("cvs/readOnlyCheckout");

// What is wrong with a root that cvs would not read, for the user: in the words the wizard and
// zendra-cvs use for a new root, then the forms a CVSROOT takes, one a line.
QString describeProblem(CvsRootProblem problem) {
    const std::string_view why = CvsRootProblemText(problem);
    std::string_view forms = CvsRootForms();
    forms.remove_suffix(1);  // the last form's line end
    // The message reads: the fixed lead-in, the problem text, a full stop, an empty line, then one
    // accepted form per line.
    return QStringLiteral("The default CVSROOT cannot be used by cvs: ") +
           QString::fromUtf8(why.data(), qsizetype(why.size())) + QStringLiteral(".\n\n") +
           QString::fromUtf8(forms.data(), qsizetype(forms.size()));
}

}  // namespace

CvsSettings defaultSettings() {
    CvsSettings settings;
    // findExecutable searches PATH. When cvs is not there, the fallback is used even if it does
    // not exist, and checkCvsProgram then refuses it when the user presses OK.
    settings.cvsProgram = QStandardPaths::findExecutable(QStringLiteral("cvs"));
    if (settings.cvsProgram.isEmpty()) {
        settings.cvsProgram = QString::fromLatin1(kFallbackCvsProgram);
    }
    const QString root = qEnvironmentVariable("CVSROOT").trimmed();
    // The environment's CVSROOT is taken only when accepted; an unparsable root, or one with a
    // password, leaves the default empty.
    if (!checkCvsRoot(root)) {
        settings.cvsRoot = root;
    }
    return settings;
}

std::optional<QString> checkCvsProgram(const QString& path) {
    if (path.isEmpty()) {
        return QStringLiteral("Enter the path of the cvs program.");
    }
    if (!QDir::isAbsolutePath(path)) {
        return QStringLiteral(
                   "\"%1\" is not a full path. Enter the full path of the cvs program, "
                   "for example /usr/bin/cvs.")
            .arg(path);
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        return QStringLiteral("%1 does not exist.").arg(path);
    }
    if (info.isDir()) {
        return QStringLiteral("%1 is a folder, not the cvs program.").arg(path);
    }
    // isFile excludes non-regular entries. access with X_OK asks the system whether this user may
    // run the file, given as the file-system encoding of the path.
    if (!info.isFile() || ::access(QFile::encodeName(path).constData(), X_OK) != 0) {
        return QStringLiteral("%1 is not an executable program.").arg(path);
    }
    return std::nullopt;
}

std::optional<QString> checkCvsRoot(const QString& root) {
    if (root.isEmpty()) {
        return std::nullopt;  // no default repository
    }
    const QByteArray bytes = root.toUtf8();
    CvsRootProblem problem = CvsRootProblem::kNone;
    const std::optional<CvsRoot> parsed =
        ParseCvsRoot(std::string_view(bytes.constData(), size_t(bytes.size())), &problem);
    if (!parsed) {
        return describeProblem(problem);
    }
    // A stored setting is no place for a password, although cvs would read one.
    if (!parsed->password.empty()) {
        return QStringLiteral(
            "The default CVSROOT cannot hold a password: \"cvs login\" keeps it for you.");
    }
    return std::nullopt;
}

std::optional<QString> checkCompression(int level) {
    if (level < kMinCompression || level > kMaxCompression) {
        return QStringLiteral("The compression level must be between %1 and %2.")
            .arg(kMinCompression)
            .arg(kMaxCompression);
    }
    return std::nullopt;
}

CvsSettings loadSettings(QSettings& store) {
    CvsSettings settings = defaultSettings();

    const QString program = store.value(kProgramKey).toString();
    if (store.contains(kProgramKey) && !checkCvsProgram(program)) {
        settings.cvsProgram = program;
    }
    const QString root = store.value(kRootKey).toString();
    if (store.contains(kRootKey) && !checkCvsRoot(root)) {
        settings.cvsRoot = root;
    }
    // A missing or non-numeric value leaves ok false and keeps the default of 3; an out-of-range
    // number such as 12 also keeps it.
    bool ok = false;
    const int level = store.value(kCompressionKey).toInt(&ok);
    if (ok && !checkCompression(level)) {
        settings.compression = level;
    }
    const QVariant readOnly = store.value(kReadOnlyKey);
    if (readOnly.isValid()) {
        // For example, "TRUE" or "1" gives true and "False" or "0" gives false, while any other
        // text such as "yes" keeps the default of false.
        const QString text = readOnly.toString().toLower();
        if (text == u"true" || text == u"1") {
            settings.readOnlyCheckout = true;
        } else if (text == u"false" || text == u"0") {
            settings.readOnlyCheckout = false;
        }
    }
    return settings;
}

bool saveSettings(QSettings& store, const CvsSettings& settings) {
    store.setValue(kProgramKey, settings.cvsProgram);
    store.setValue(kRootKey, settings.cvsRoot);
    store.setValue(kCompressionKey, settings.compression);
    store.setValue(kReadOnlyKey, settings.readOnlyCheckout);
    // sync flushes the values now, so status reports a failed write before the dialog closes.
    store.sync();
    return store.status() == QSettings::NoError;
}

}  // namespace zendra::scc
