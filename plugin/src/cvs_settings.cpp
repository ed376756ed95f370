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

const QString kProgramKey = QStringLiteral("cvs/program");
const QString kRootKey = QStringLiteral("cvs/root");
const QString kCompressionKey = QStringLiteral("cvs/compression");
const QString kReadOnlyKey = QStringLiteral("cvs/readOnlyCheckout");

QString formatHint() {
    return QStringLiteral(
        "Write it as an absolute path such as /var/lib/cvsroot, or as "
        ":method:[user@]host:/path such as :pserver:anonymous@cvs.example.org:/cvsroot.");
}

// The method of a root that begins with ":", as written; empty for a root without one.
QString writtenMethod(const QString& root) {
    if (!root.startsWith(u':')) {
        return QString();
    }
    const QString head = root.mid(1, root.indexOf(u':', 1) - 1);
    return head.section(u';', 0, 0, QString::SectionSkipEmpty);
}

// What is wrong with a root that cvs would not read, for the user.
QString describeProblem(const QString& root, CvsRootProblem problem) {
    const QString method = writtenMethod(root);
    const bool local = method.compare(u"local", Qt::CaseInsensitive) == 0 ||
                       method.compare(u"fork", Qt::CaseInsensitive) == 0;
    switch (problem) {
        case CvsRootProblem::kNone:
        case CvsRootProblem::kEmpty:
            break;
        case CvsRootProblem::kLineBreak:
            return QStringLiteral("The CVSROOT must be a single line. ") + formatHint();
        case CvsRootProblem::kBadSyntax:
            return QStringLiteral("The access method is not closed with \":\". ") + formatHint();
        case CvsRootProblem::kUnknownMethod:
            return QStringLiteral(
                       "\"%1\" is not a CVS access method. Use one of: local, fork, ext, "
                       "extssh, server, pserver, gserver, kserver.")
                .arg(method);
        case CvsRootProblem::kBadOption:
            return QStringLiteral(
                "An option after the access method is unknown, has no value or a wrong "
                "one, or does not fit the method. The options are proxy and proxyport "
                "(pserver and gserver only), CVS_RSH, CVS_SERVER and Redirect.");
        case CvsRootProblem::kNoPath:
        case CvsRootProblem::kRelativePath:
            if (local) {
                return QStringLiteral(
                           "A :%1: repository must be an absolute path, for example "
                           ":%1:/var/lib/cvsroot.")
                    .arg(method);
            }
            if (method.isEmpty() && !root.contains(u':')) {
                return QStringLiteral(
                           "\"%1\" is neither an absolute path nor a remote repository. ")
                           .arg(root) +
                       formatHint();
            }
            return QStringLiteral(
                       "The repository path after the host must be absolute (start with "
                       "\"/\"). ") +
                   formatHint();
        case CvsRootProblem::kBadPort:
            return QStringLiteral(
                "The port is not a valid port number; use 1 to 65535, or leave it out.");
        case CvsRootProblem::kPortNotAllowed:
            return QStringLiteral(
                "Only the pserver, gserver, kserver and extssh methods take a port; leave it "
                "out.");
        case CvsRootProblem::kPasswordNotAllowed:
            break;  // below, as for pserver
        case CvsRootProblem::kMissingHost:
            return QStringLiteral("The CVSROOT names no host. ") + formatHint();
        case CvsRootProblem::kBadHost:
            return QStringLiteral(
                       "The host is not a valid host name: letters, digits and hyphens, in "
                       "parts separated by dots. ") +
                   formatHint();
    }
    return QStringLiteral("Do not put a password in the CVSROOT; \"cvs login\" keeps it for you.");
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
    const QByteArray bytes = root.toUtf8();
    CvsRootProblem problem = CvsRootProblem::kNone;
    const std::optional<CvsRoot> parsed =
        ParseCvsRoot(std::string_view(bytes.constData(), size_t(bytes.size())), &problem);
    if (!parsed) {
        return describeProblem(root, problem);
    }
    // A stored setting is no place for a password, although cvs would read one.
    if (!parsed->password.empty()) {
        return describeProblem(root, CvsRootProblem::kPasswordNotAllowed);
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
