#include <QApplication>

#include "tools_app.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZendraDUZozova"));
    QApplication::setApplicationVersion(QStringLiteral(ZENDRA_VERSION));
    theApp.InitInstance();
    return 0;
}
