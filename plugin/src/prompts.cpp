/*
 * Implements Prompts with real Qt widgets: a modal warning box, and a file dialog for the cvs
 * program that opens at the current entry when its folder exists, else in /usr/bin.
 */
#include "prompts.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace zendra::scc {

void WidgetPrompts::warn(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
}

QString WidgetPrompts::chooseProgram(QWidget* parent, const QString& current) {
    const QFileInfo info(current);
    const QString start = info.isAbsolute() && info.dir().exists() ? info.absoluteFilePath()
                                                                   : QStringLiteral("/usr/bin");
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Choose the cvs Program"), start);
}

}  // namespace zendra::scc
