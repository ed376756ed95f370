// The Win32 face's pages: the controls of a page's table (wizard_pages.h) made at run time as
// children of the dialog, each kind of control with its window class and style.
#pragma once

#include <windows.h>

#include <span>
#include <vector>

#include "wizard_pages.h"

namespace zendra {

// What a page takes of the dialog it stands in.
struct Win32PageHost {
    HWND dialog;  // the parent of every control, whose client area the tables lay out
    HINSTANCE instance;
    HFONT font;       // given to every control
    int* nextCtrlId;  // the id of the next control that takes a dynamic one, counted on
};

// Makes control as a visible child of the dialog at its rectangle moved down by dy, with the
// class and style of its kind and the font; its id is the table's, or the next dynamic one.
HWND MakePageControl(const Win32PageHost& host, const PageControl& control, int dy = 0);

// The controls of a page, made in the order of its table (which is their Tab order) but for
// Stop, which the run makes and removes.
class Win32Page {
public:
    Win32Page() = default;
    Win32Page(const Win32PageHost& host, std::span<const PageControl> table);

    // The control made for role; null when the page has none.
    HWND Control(Role role) const;
    // The page's controls in the order of its list, which is not always the order of its table.
    const std::vector<HWND>& List() const { return m_list; }

private:
    std::span<const PageControl> m_table;
    std::vector<HWND> m_made;  // in table order; Stop, which the run makes, is null
    std::vector<HWND> m_list;
};

}  // namespace zendra
