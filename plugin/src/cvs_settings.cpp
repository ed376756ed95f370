#include "cvs_settings.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

namespace zendra::scc {

namespace {

const QString kProgramKey = QStringLiteral("cvs/program");
const QString kRootKey = QStringLiteral("cvs/root");
const QString kCompressionKey = QStringLiteral("cvs/compression");
const QString kReadOnlyKey = QStringLiteral("cvs/readOnlyCheckout");

const QStringList& localMethods() {
    static const QStringList methods{QStringLiteral("local"), QStringLiteral("fork")};
    return methods;
}

const QStringList& remoteMethods() {
    static const QStringList methods{QStringLiteral("ext"),     QStringLiteral("extssh"),
                                     QStringLiteral("server"),  QStringLiteral("pserver"),
                                     QStringLiteral("gserver"), QStringLiteral("kserver")};
    return methods;
}

QString formatHint() {
    return QStringLiteral(
        "Write it as an absolute path such as /var/lib/cvsroot, or as "
        ":method:[user@]host:/path such as :pserver:anonymous@cvs.example.org:/cvsroot.");
}

bool isHostChar(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'.' || c == u'-' || c == u'_';
}

// Checks "[user@]host:[port]/path", the part of a remote root after the method.
std::optional<QString> checkRemoteLocation(const QString& location) {
    QString rest = location;
    // User, host and port never contain "/", so an "@" after the first "/"
    // belongs to the repository path.
    const qsizetype at = rest.left(rest.indexOf(u'/')).lastIndexOf(u'@');
    if (at >= 0) {
        const QString user = rest.left(at);
        if (user.isEmpty()) {
            return QStringLiteral("The user name before \"@\" is empty. ") + formatHint();
        }
        if (user.contains(u':')) {
            return QStringLiteral(
                "Do not put a password in the CVSROOT; \"cvs login\" keeps it for you.");
        }
        if (user.contains(u'@')) {
            return QStringLiteral("\"%1\" is not a valid user name. ").arg(user) + formatHint();
        }
        rest = rest.mid(at + 1);
    }

    const qsizetype colon = rest.indexOf(u':');
    if (colon < 0) {
        return QStringLiteral(
                   "The CVSROOT has no \":\" between the host and the repository path. ") +
               formatHint();
    }
    const QString host = rest.left(colon);
    if (host.isEmpty()) {
        return QStringLiteral("The CVSROOT names no host. ") + formatHint();
    }
    for (QChar c : host) {
        if (!isHostChar(c)) {
            return QStringLiteral("\"%1\" is not a valid host name. ").arg(host) + formatHint();
        }
    }

    const QString afterHost = rest.mid(colon + 1);
    const qsizetype slash = afterHost.indexOf(u'/');
    if (slash < 0) {
        return QStringLiteral(
                   "The repository path after the host must be absolute (start with \"/\"). ") +
               formatHint();
    }
    const QString port = afterHost.left(slash);
    if (!port.isEmpty()) {
        bool ok = false;
        const int number = port.toInt(&ok);
        if (!ok || number < 1 || number > 65535 || port.startsWith(u'+')) {
            return QStringLiteral(
                       "\"%1\" is not a valid port number; use 1 to 65535, or leave it out.")
                .arg(port);
        }
    }
    if (afterHost.size() == slash + 1) {
        return QStringLiteral("The CVSROOT names no repository path after the host. ") +
               formatHint();
    }
    return std::nullopt;
}

}  // namespace

CvsSettings defaultSettings() {
    CvsSettings settings;
    settings.cvsProgram = QStandardPaths::findExecutable(QStringLiteral("cvs"));
    if (settings.cvsProgram.isEmpty()) {
        settings.cvsProgram = QString::fromLatin1(kFallbackCvsProgram);
    }
    const QString root = qEnvironmentVariable("CVSROOT").trimmed();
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
    if (!info.isFile() || ::access(QFile::encodeName(path).constData(), X_OK) != 0) {
        return QStringLiteral("%1 is not an executable program.").arg(path);
    }
    return std::nullopt;
}

std::optional<QString> checkCvsRoot(const QString& root) {
    if (root.isEmpty()) {
        return std::nullopt;  // no default repository
    }
    for (QChar c : root) {
        if (c.isSpace()) {
            return QStringLiteral("The CVSROOT must not contain spaces. ") + formatHint();
        }
    }
    if (root.startsWith(u'/')) {
        return std::nullopt;
    }
    if (!root.startsWith(u':')) {
        // "[user@]host:/path" is the old spelling of an :ext: root.
        if (root.contains(u':')) {
            return checkRemoteLocation(root);
        }
        return QStringLiteral("\"%1\" is neither an absolute path nor a remote repository. ")
                   .arg(root) +
               formatHint();
    }

    const qsizetype end = root.indexOf(u':', 1);
    if (end < 0) {
        return QStringLiteral("The access method is not closed with \":\". ") + formatHint();
    }
    const QString method = root.mid(1, end - 1);
    const QString location = root.mid(end + 1);
    if (localMethods().contains(method)) {
        if (!location.startsWith(u'/')) {
            return QStringLiteral(
                       "A :%1: repository must be an absolute path, for example "
                       ":%1:/var/lib/cvsroot.")
                .arg(method);
        }
        return std::nullopt;
    }
    if (!remoteMethods().contains(method)) {
        return QStringLiteral("\"%1\" is not a CVS access method. Use one of: %2.")
            .arg(method, (localMethods() + remoteMethods()).join(QStringLiteral(", ")));
    }
    return checkRemoteLocation(location);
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
    bool ok = false;
    const int level = store.value(kCompressionKey).toInt(&ok);
    if (ok && !checkCompression(level)) {
        settings.compression = level;
    }
    const QVariant readOnly = store.value(kReadOnlyKey);
    if (readOnly.isValid()) {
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
    store.sync();
    return store.status() == QSettings::NoError;
}

}  // namespace zendra::scc
