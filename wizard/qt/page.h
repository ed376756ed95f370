// A page of the wizard: the controls its table describes, made as children of the dialog and
// owned by the page until it goes.
#pragma once

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <array>
#include <span>
#include <vector>

#include "wizard_pages.h"

namespace zendra {

// What a page takes of the dialog it stands in.
struct PageHost {
    QWidget* dialog;    // the parent of every control, whose client area the tables lay out
    const QFont* font;  // given to every control
    int* nextCtrlId;    // the id of the next control that takes a dynamic one, counted on
    std::array<QWidget*, 3> buttons;  // "<< Back", "Next >>", "Exit": Tab reaches them last
};

class Page : public QObject {
    Q_OBJECT

public:
    ~Page() override;
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // The page's controls in the order of its list, which is not always the order of its table.
    const std::vector<QWidget*>& List() const { return m_list; }

protected:
    // Makes the controls of table in its order as visible children of the dialog.
    Page(const PageHost& host, std::span<const PageControl> table);

    // The control made for role; null when the page has none (or it is gone).
    QWidget* Control(PageControl::Role role) const;
    template <typename T>
    T* Control(PageControl::Role role) const {
        return static_cast<T*>(Control(role));
    }

    // Called once the drop-down list of an operation list has closed and its selection is set.
    virtual void ListClosedUp() {}

private:
    QWidget* Make(const PageControl& control, const PageHost& host);

    std::span<const PageControl> m_table;
    std::vector<QPointer<QWidget>> m_made;  // in table order; a control deleted early is null
    std::vector<QWidget*> m_list;
};

}  // namespace zendra
