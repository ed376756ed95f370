#include "cvs_settings.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <string_view>

namespace zendra::scc {

namespace {

const QString kProgramKey = QStringLiteral("cvs/program");
const QString kRootKey = QStringLiteral("cvs/root");
const QString kCompressionKey = QStringLiteral("cvs/compression");
const QString kReadOnlyKey = QStringLiteral("cvs/readOnlyCheckout");

QString fromBytes(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::optional<QString> programProblem(ProgramProblem problem, const QString& path) {
    if (problem == ProgramProblem::kNone) return std::nullopt;
    return fromBytes(ProgramProblemMessage(problem, path.toStdString(), kFallbackCvsProgram));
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
    if (path.isEmpty()) return programProblem(ProgramProblem::kEmpty, path);
    if (!QDir::isAbsolutePath(path)) return programProblem(ProgramProblem::kNotFullPath, path);
    const QFileInfo info(path);
    if (!info.exists()) return programProblem(ProgramProblem::kMissing, path);
    if (info.isDir()) return programProblem(ProgramProblem::kFolder, path);
    if (!info.isFile() || ::access(QFile::encodeName(path).constData(), X_OK) != 0) {
        return programProblem(ProgramProblem::kNotExecutable, path);
    }
    return std::nullopt;
}

std::optional<QString> checkCvsRoot(const QString& root) {
    const QByteArray bytes = root.toUtf8();
    if (auto problem =
            CvsRootProblemMessage(std::string_view(bytes.constData(), size_t(bytes.size())))) {
        return fromBytes(*problem);
    }
    return std::nullopt;
}

std::optional<QString> checkCompression(int level) {
    if (auto problem = CompressionProblemMessage(level)) return fromBytes(*problem);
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
        if (const auto flag = ParseStoredFlag(readOnly.toString().toStdString())) {
            settings.readOnlyCheckout = *flag;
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
