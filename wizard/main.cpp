/*
 * Sets the application's name, version and desktop file name, then hands control to
 * theApp.InitInstance.
 */
#include <QApplication>

#include "tools_app.h"
#include "zendra_version.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZendraDUZozova"));
    QApplication::setApplicationVersion(QString::fromLatin1(zendra::kVersion));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.zendra.ZendraDUZozova"));
    theApp.InitInstance();
    return 0;
}
