#include "page.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRect>

#include "log_view.h"
#include "operation_combo.h"

namespace zendra {

Page::Page(const PageHost& host, std::span<const PageControl> table) : m_table(table) {
    for (const PageControl& control : table)
        m_made.emplace_back(Make(control, host));
    // Once the page is complete, its controls form the list in the order the table gives.
    for (const size_t i : ListOrder(table))
        m_list.push_back(m_made[i]);
    // A text's mnemonic leads to the control it names.
    for (size_t i = 0; i < table.size(); ++i) {
        const size_t buddy = IndexOf(table, table[i].buddy);
        if (table[i].buddy != Role::kNone && buddy < table.size())
            static_cast<QLabel*>(m_made[i].data())->setBuddy(m_made[buddy]);
    }
    // Tab: the page's controls that take it, as they stand in the table, then the buttons.
    std::vector<QWidget*> order;
    for (const QPointer<QWidget>& widget : m_made) {
        if (widget->focusPolicy() & Qt::TabFocus) order.push_back(widget);
    }
    order.insert(order.end(), host.buttons.begin(), host.buttons.end());
    for (size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

Page::~Page() {
    for (const QPointer<QWidget>& control : m_made)
        delete control.data();
}

QWidget* Page::Control(PageControl::Role role) const {
    const size_t i = IndexOf(m_table, role);
    return i < m_made.size() ? m_made[i].data() : nullptr;
}

QWidget* Page::Make(const PageControl& control, const PageHost& host) {
    QWidget* widget = nullptr;
    switch (control.kind) {
        case Kind::kOperationList:
            widget = new OperationCombo(host.dialog, [this] { ListClosedUp(); });
            break;
        case Kind::kText: {
            auto* label = new QLabel(host.dialog);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setWordWrap(true);
            label->setText(QString::fromUtf8(control.text));
            widget = label;
            break;
        }
        case Kind::kEdit:
        case Kind::kReadOnlyEdit: {
            auto* edit = new QLineEdit(host.dialog);
            edit->setReadOnly(control.kind == Kind::kReadOnlyEdit);
            widget = edit;
            break;
        }
        case Kind::kButton: {
            auto* button = new QPushButton(QString::fromUtf8(control.text), host.dialog);
            // Enter presses the default button: this one only while it has the focus.
            button->setAutoDefault(false);
            widget = button;
            break;
        }
        case Kind::kLogPane: {
            auto* log = new LogView(host.dialog);
            log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            widget = log;
            break;
        }
    }
    // Tab reaches the list, the edits, the buttons and the log; a read-only edit takes the focus
    // only when clicked (to copy from it), a text never.
    widget->setFocusPolicy(control.kind == Kind::kText           ? Qt::NoFocus
                           : control.kind == Kind::kReadOnlyEdit ? Qt::ClickFocus
                                                                 : Qt::StrongFocus);
    const int id = control.id == kDynamicId ? (*host.nextCtrlId)++ : control.id;
    widget->setObjectName(QStringLiteral("ctl%1").arg(id));
    widget->setAccessibleName(QString::fromUtf8(control.accessibleName));
    widget->setAccessibleDescription(QString::fromUtf8(control.accessibleDescription));
    widget->setFont(*host.font);
    widget->setGeometry(
        QRect(control.rect.x, control.rect.y, control.rect.width, control.rect.height));
    widget->show();
    return widget;
}

}  // namespace zendra
