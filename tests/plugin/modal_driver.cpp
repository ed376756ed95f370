/*
 * Polls every 10 ms for the application's active modal widget and hands each newly active one to
 * the next scripted step. Once the script is used up, it counts each further modal and dismisses
 * it. current_ records the modal already handled, so a step runs once per appearance. The free
 * helpers find a dialog's button box or named line edits, for steps to act on.
 */
#include "modal_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace zendra::test {

ModalDriver::ModalDriver(std::vector<Step> steps, QObject* parent)
    : QObject(parent), steps_(std::move(steps)) {
    // The polling runs from the event loop, so it still fires while a modal's own nested loop is
    // running.
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &ModalDriver::poll);
    timer_.start();
}

void ModalDriver::poll() {
    QWidget* modal = QApplication::activeModalWidget();
    // Seeing the handled modal again does nothing. Once no modal is active, current_ is cleared,
    // so the same widget shown again later counts as new and takes the next step.
    if (modal == nullptr || modal == current_) {
        if (modal == nullptr) {
            current_ = nullptr;
        }
        return;
    }
    current_ = modal;
    if (next_ < steps_.size()) {
        steps_[next_++](modal);
        return;
    }
    ++unexpected_;
    // The close is deferred to the event loop. With modal as the context object, the call is
    // dropped if the widget is destroyed first.
    QTimer::singleShot(0, modal, [modal] {
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
    });
}

void clickSoon(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    QTimer::singleShot(0, button, &QAbstractButton::click);
}

void clickSoon(QWidget* dialog, QDialogButtonBox::StandardButton which) {
    // findChild returns the first button box found below the dialog.
    auto* box = dialog->findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    clickSoon(box->button(which));
}

void setText(QWidget* dialog, const char* name, const QString& value) {
    auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(name));
    ASSERT_NE(edit, nullptr) << name;
    edit->setText(value);
}

// EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
// return void; a missing child yields an empty string.
QString text(QWidget* dialog, const char* name) {
    auto* edit = dialog->findChild<QLineEdit*>(QString::fromLatin1(name));
    EXPECT_NE(edit, nullptr) << name;
    return edit != nullptr ? edit->text() : QString();
}

}  // namespace zendra::test
