// The pages of the wizard, each declared once as a table of its controls, without a toolkit. Each
// face makes a page's controls from its table, giving a kind of control its own class and style;
// a rectangle, an id or an order is changed here, a text in texts/page_texts.h, and both faces
// follow.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "page_texts.h"
#include "wizard_face.h"

namespace zendra {

// A rectangle in pixels of the dialog's client area.
struct PageRect {
    constexpr PageRect(int left, int top, int w, int h) : x(left), y(top), width(w), height(h) {}
    int x;
    int y;
    int width;
    int height;
};

// One control of a page: what it is, where it stands, what a screen reader calls it.
//
// Tab visits the list, the edits that take input, the buttons and the log pane of a page in the
// order of its table, then the template's buttons; a read-only edit takes the focus only when
// clicked, and a text never. A text's "&" marks its mnemonic: Alt and that letter put the focus
// in the control the text names (its buddy). The letters are none of the buttons' initials.
struct PageControl {
    enum class Kind { kOperationList, kText, kEdit, kReadOnlyEdit, kButton, kLogPane };
    // What the page keeps the control as, for the dialog to reach it by.
    enum class Role {
        kNone,
        kOperationCombo,
        kDescription,
        kFolderEdit,
        kBrowseButton,
        kCurrentRootEdit,
        kNewRootEdit,
        kLog,
        kStopButton,
    };

    Kind kind;
    int id;            // a fixed control id, or kDynamicId for the next free one
    const char* text;  // of a text or a button, "&" before a mnemonic; none for the others
    // Of an operation list, its closed field: the list drops down below it.
    PageRect rect;
    Role role;
    int listPosition;  // place in the page's list of controls, from 1; 0 for none
    const char* accessibleName;
    const char* accessibleDescription;
    Role buddy;  // of a text with a mnemonic: the control it names; kNone for the others
};

// The id column of a control that takes the next free id.
inline constexpr int kDynamicId = 0;
// The id the first control without a fixed one takes; each takes the next, never used twice.
inline constexpr int kFirstDynamicId = 3000;

// Fixed control ids: the template's buttons, and the page controls that have one.
inline constexpr int kIdExit = 1002;
inline constexpr int kIdOperationCombo = 1004;
inline constexpr int kIdBack = 1006;
inline constexpr int kIdNext = 1007;
inline constexpr int kIdBrowse = 1008;
inline constexpr int kIdStop = 1009;

// The client area the pages are laid out for: the header band at its top, the bottom band with
// the template's buttons at its bottom, whose top row stands at kButtonRowTop.
inline constexpr int kPagesWidth = 480;
inline constexpr int kPagesHeight = 325;
inline constexpr int kHeaderHeight = 80;
inline constexpr int kBottomBandHeight = 45;
inline constexpr int kButtonRowTop = 291;

// The most characters the new root's edit takes as typed; a longer root read from a Root file is
// shown whole all the same.
inline constexpr int kMaxNewRootChars = 999;

using Kind = PageControl::Kind;
using Role = PageControl::Role;
// The texts the tables place (texts/page_texts.h).
namespace T = page_texts;

// Choosing the operation and the folder.
inline constexpr std::array<PageControl, 5> kOperationPage{{
    {Kind::kOperationList, kIdOperationCombo, nullptr, PageRect(10, 100, 200, 22),
     Role::kOperationCombo, 1, T::kOperationName, T::kOperationHelp, Role::kNone},
    {Kind::kText, kDynamicId, "", PageRect(10, 130, 400, 70), Role::kDescription, 2,
     T::kDescriptionName, T::kDescriptionHelp, Role::kNone},
    {Kind::kText, kDynamicId, T::kFolderLabel, PageRect(10, 220, 400, 20), Role::kNone, 3,
     T::kFolderLabelName, "", Role::kFolderEdit},
    {Kind::kEdit, kDynamicId, nullptr, PageRect(10, 235, 400, 20), Role::kFolderEdit, 4,
     T::kFolderName, T::kFolderHelp, Role::kNone},
    {Kind::kButton, kIdBrowse, T::kBrowse, PageRect(415, 235, 60, 20), Role::kBrowseButton, 5,
     T::kBrowse, T::kBrowseHelp, Role::kNone},
}};

// The new root of a change of CVSROOT. The list holds the new-root edit before its label.
inline constexpr std::array<PageControl, 4> kRootPage{{
    {Kind::kText, kDynamicId, T::kCurrentRootLabel, PageRect(10, 105, 180, 20), Role::kNone, 1,
     T::kCurrentRootName, "", Role::kCurrentRootEdit},
    {Kind::kReadOnlyEdit, kDynamicId, nullptr, PageRect(105, 100, 360, 20), Role::kCurrentRootEdit,
     2, T::kCurrentRootName, T::kCurrentRootHelp, Role::kNone},
    {Kind::kText, kDynamicId, T::kNewRootLabel, PageRect(10, 135, 180, 20), Role::kNone, 4,
     T::kNewRootName, "", Role::kNewRootEdit},
    {Kind::kEdit, kDynamicId, nullptr, PageRect(105, 130, 360, 20), Role::kNewRootEdit, 3,
     T::kNewRootName, T::kNewRootHelp, Role::kNone},
}};

// The run of an operation: its log, and the Stop button, which lives only as long as the run
// and is in no page list. The Stop button stands on the row of the template's buttons: a face
// whose template places them elsewhere (the dialog font's doing) moves it with them.
inline constexpr std::array<PageControl, 2> kRunPage{{
    {Kind::kLogPane, kDynamicId, nullptr, PageRect(0, 79, 480, 200), Role::kLog, 1, T::kLogName,
     T::kLogHelp, Role::kNone},
    {Kind::kButton, kIdStop, T::kStop, PageRect(10, kButtonRowTop, 70, 23), Role::kStopButton, 0,
     T::kStop, T::kStopHelp, Role::kNone},
}};

// The table of page.
constexpr std::span<const PageControl> PageTable(WizardPage page) {
    switch (page) {
        case WizardPage::kOperation:
            return kOperationPage;
        case WizardPage::kRoot:
            return kRootPage;
        case WizardPage::kRun:
            return kRunPage;
    }
    return {};
}

// The control of table whose role is role; null when it has none.
constexpr const PageControl* ControlOf(std::span<const PageControl> table, Role role) {
    for (const PageControl& control : table) {
        if (control.role == role) return &control;
    }
    return nullptr;
}

// The place of table's control for role; table.size() when it has none.
constexpr std::size_t IndexOf(std::span<const PageControl> table, Role role) {
    const PageControl* control = ControlOf(table, role);
    return control != nullptr ? static_cast<std::size_t>(control - table.data()) : table.size();
}

// The places in table of the page's list of controls, in the order of the list.
inline std::vector<std::size_t> ListOrder(std::span<const PageControl> table) {
    std::vector<std::size_t> order;
    for (int position = 1; position <= static_cast<int>(table.size()); ++position) {
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (table[i].listPosition == position) order.push_back(i);
        }
    }
    return order;
}

}  // namespace zendra
