// The library's only exported function.
#include "ZendraVAVUVI.h"

#include <QApplication>
#include <QSettings>

#include <exception>

#include "cvs_config_dialog.h"

namespace {

int showProperties() {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zendra"),
                    QStringLiteral("ZendraVAVUVI"));
    return zendra::scc::runConfigDialog(store);
}

int showPropertiesWithOwnApplication() {
    // QApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "ZendraVAVUVI";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    return showProperties();
}

}  // namespace

extern "C" int ZendraSccProperties(void) {
    try {
        QCoreApplication* existing = QCoreApplication::instance();
        if (existing == nullptr) {
            return showPropertiesWithOwnApplication();
        }
        // A host that runs Qt itself keeps its application object; without
        // QApplication (a console-only host) no dialog can be shown.
        if (qobject_cast<QApplication*>(existing) == nullptr) {
            return 0;
        }
        return showProperties();
    } catch (const std::exception&) {
        // Nothing may unwind into a C caller.
        return 0;
    }
}
