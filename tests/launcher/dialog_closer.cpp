// Preloaded into frontend by a test: answers the plug-in's dialog the way a
// user would, so the real frontend and the real library can run end to end.
//   ZENDRA_CLOSER_BUTTON   "ok" or "cancel"
//   ZENDRA_CLOSER_PROGRAM  text put into the cvs program field first
// Every QApplication created in the process gets a poller that handles the
// first modal dialog it sees.
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

void answerDialog(QWidget* dialog) {
    if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("programEdit"))) {
        edit->setText(qEnvironmentVariable("ZENDRA_CLOSER_PROGRAM"));
    }
    const bool ok = qEnvironmentVariable("ZENDRA_CLOSER_BUTTON") == QStringLiteral("ok");
    if (auto* box = dialog->findChild<QDialogButtonBox*>()) {
        QPushButton* button = box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        QTimer::singleShot(0, button, &QPushButton::click);
    }
}

void watchForDialog() {
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            answerDialog(modal);
        }
    });
    timer->start();
}

__attribute__((constructor)) void registerWatcher() {
    qAddPreRoutine(watchForDialog);
}

}  // namespace
