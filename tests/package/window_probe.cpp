// Preloaded into an installed program by the package tests: reports the first window the
// program shows, then ends the program's event loops as if the window had been closed.
//   ZENDRA_PROBE_REPORT  file that gets one "key=value" line for each of:
//                        title         the window's title
//                        application   QCoreApplication::applicationName()
//                        desktop-file  QGuiApplication::desktopFileName()
//                        platform      QGuiApplication::platformName()
//                        wm-class      on X11, the window's WM_CLASS as xprop shows it
// Every QApplication created in the process gets a poller; the first window ends its watch.
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QWidget>

namespace {

QWidget* shownWindow() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

QByteArray windowClass(QWidget* window) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()),
                                          QStringLiteral("WM_CLASS")});
    if (!xprop.waitForFinished(30000)) {
        return "xprop did not answer";
    }
    return xprop.readAllStandardOutput().trimmed() + xprop.readAllStandardError().trimmed();
}

void report(QWidget* window) {
    QByteArray text;
    text += "title=" + window->windowTitle().toUtf8() + '\n';
    text += "application=" + QCoreApplication::applicationName().toUtf8() + '\n';
    text += "desktop-file=" + QGuiApplication::desktopFileName().toUtf8() + '\n';
    text += "platform=" + QGuiApplication::platformName().toUtf8() + '\n';
    if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
        text += "wm-class=" + windowClass(window) + '\n';
    }
    QFile file(qEnvironmentVariable("ZENDRA_PROBE_REPORT"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        file.write(text);
    }
}

void watchForWindow() {
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        QWidget* window = shownWindow();
        if (window == nullptr) {
            return;
        }
        timer->stop();
        report(window);
        QCoreApplication::exit(0);
    });
    timer->start();
}

__attribute__((constructor)) void registerWatcher() {
    qAddPreRoutine(watchForWindow);
}

}  // namespace
