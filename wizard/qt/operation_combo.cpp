#include "operation_combo.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QTimer>

namespace zendra {

OperationCombo::OperationCombo(QWidget* parent, std::function<void()> onCloseUp)
    : QComboBox(parent), m_onCloseUp(std::move(onCloseUp)) {}

void OperationCombo::showPopup() {
    QComboBox::showPopup();
    QWidget* popup = view()->window();
    if (popup != window() && popup->isVisible()) {
        popup->removeEventFilter(this);
        popup->installEventFilter(this);
        m_open = true;
    }
}

bool OperationCombo::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && m_open && watched == view()->window()) {
        m_open = false;
        // A click or Return in the list hides it before the selection is set: tell of the
        // closing once that is done.
        QTimer::singleShot(0, this, m_onCloseUp);
    }
    return QComboBox::eventFilter(watched, event);
}

}  // namespace zendra
