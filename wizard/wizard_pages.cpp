// The wizard's pages: made from their tables, torn down as a whole.
#include "wizard_pages.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "byte_text.h"
#include "log_view.h"
#include "operation_combo.h"
#include "tools_dlg.h"

using zendra::PageControl;
using Kind = zendra::PageControl::Kind;
using Role = zendra::PageControl::Role;

void CToolsDlg::BuildPage(std::span<const PageControl> page) {
    std::vector<QWidget*> made;
    for (const PageControl& control : page) {
        QWidget* widget = MakeControl(control);
        made.push_back(widget);
        TakeControl(control.role, widget);
    }
    // Once the page is complete, its controls join the list in the order the table gives.
    for (int position = 1; position <= static_cast<int>(page.size()); ++position) {
        for (size_t i = 0; i < page.size(); ++i) {
            if (page[i].listPosition == position) m_pageControls.push_back(made[i]);
        }
    }
    // A text's mnemonic leads to the control it names.
    for (size_t i = 0; i < page.size(); ++i) {
        if (page[i].buddy == Role::kNone) continue;
        for (size_t j = 0; j < page.size(); ++j) {
            if (page[j].role == page[i].buddy) static_cast<QLabel*>(made[i])->setBuddy(made[j]);
        }
    }
    // Tab: the page's controls that take it, as they stand in the table, then the buttons.
    std::vector<QWidget*> order;
    for (QWidget* widget : made) {
        if (widget->focusPolicy() & Qt::TabFocus) order.push_back(widget);
    }
    order.insert(order.end(), {m_btnBack, m_btnNext, m_btnExit});
    for (size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

QWidget* CToolsDlg::MakeControl(const PageControl& control) {
    QWidget* widget = nullptr;
    switch (control.kind) {
        case Kind::kOperationList:
            widget = new zendra::OperationCombo(this, [this] { OnOperationCloseUp(); });
            break;
        case Kind::kText: {
            auto* label = new QLabel(this);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setWordWrap(true);
            label->setText(QString::fromUtf8(control.text));
            widget = label;
            break;
        }
        case Kind::kEdit:
        case Kind::kReadOnlyEdit: {
            auto* edit = new QLineEdit(this);
            edit->setReadOnly(control.kind == Kind::kReadOnlyEdit);
            widget = edit;
            break;
        }
        case Kind::kButton: {
            auto* button = new QPushButton(QString::fromUtf8(control.text), this);
            // Enter presses the default button: this one only while it has the focus.
            button->setAutoDefault(false);
            widget = button;
            break;
        }
        case Kind::kLogPane: {
            auto* log = new zendra::LogView(this);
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
    const int id = control.id == zendra::kDynamicId ? m_nNextCtrlId++ : control.id;
    widget->setObjectName(QStringLiteral("ctl%1").arg(id));
    widget->setAccessibleName(QString::fromUtf8(control.accessibleName));
    widget->setAccessibleDescription(QString::fromUtf8(control.accessibleDescription));
    widget->setFont(*m_pTextFont);
    widget->setGeometry(control.rect);
    widget->show();
    return widget;
}

void CToolsDlg::TakeControl(Role role, QWidget* control) {
    switch (role) {
        case Role::kNone:
            break;
        case Role::kOperationCombo:
            m_pOperationCombo = static_cast<QComboBox*>(control);
            for (const std::string& name : m_operations)
                m_pOperationCombo->addItem(QString::fromUtf8(name));
            m_pOperationCombo->setCurrentIndex(static_cast<int>(m_nOperation));
            // The description is that of the operation the list shows, however it was chosen:
            // the arrow keys on the closed list too.
            connect(m_pOperationCombo, &QComboBox::currentIndexChanged, this,
                    &CToolsDlg::OnOperationCloseUp);
            break;
        case Role::kDescription:
            m_pDescription = static_cast<QLabel*>(control);
            OnOperationCloseUp();
            break;
        case Role::kFolderEdit:
            m_pInputEdit = static_cast<QLineEdit*>(control);
            zendra::SetEditBytes(m_pInputEdit, m_strFolder);
            break;
        case Role::kBrowseButton:
            m_pBrowseButton = static_cast<QPushButton*>(control);
            connect(m_pBrowseButton, &QPushButton::clicked, this, &CToolsDlg::OnBrowse);
            break;
        case Role::kCurrentRootEdit:
            m_pCurrentRootEdit = static_cast<QLineEdit*>(control);
            break;
        case Role::kNewRootEdit:
            m_pInputEdit = static_cast<QLineEdit*>(control);
            m_pInputEdit->setMaxLength(kMaxNewRootChars);
            break;
        case Role::kLog:
            m_pLog = static_cast<zendra::LogView*>(control);
            break;
        case Role::kStopButton:
            m_pStopButton = static_cast<QPushButton*>(control);
            connect(m_pStopButton, &QPushButton::clicked, this, &CToolsDlg::OnStop);
            break;
    }
}

void CToolsDlg::DestroyPageControls() {
    if (m_pageControls.empty()) return;
    for (QWidget* control : m_pageControls)
        delete control;
    m_pageControls.clear();
    m_pOperationCombo = nullptr;
    m_pDescription = nullptr;
    m_pInputEdit = nullptr;
    m_pBrowseButton = nullptr;
    m_pCurrentRootEdit = nullptr;
    m_pLog = nullptr;
    DefaultFollowsFocus();
}

void CToolsDlg::CreateLogPane() {
    m_btnBack->setEnabled(false);
    m_btnExit->setEnabled(false);
    BuildPage(zendra::kRunPage);
}
