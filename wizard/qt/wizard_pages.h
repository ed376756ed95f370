// The pages of the wizard, each described once as a table of its controls.
#pragma once

#include <QRect>

#include <array>

namespace zendra {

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
    QRect rect;        // in pixels of the client area
    Role role;
    int listPosition;  // place in the page's list of controls, from 1; 0 for none
    const char* accessibleName;
    const char* accessibleDescription;
    Role buddy;  // of a text with a mnemonic: the control it names; kNone for the others
};

// The id column of a control that takes the next free id.
inline constexpr int kDynamicId = 0;

// Fixed control ids.
inline constexpr int kIdExit = 1002;
inline constexpr int kIdOperationCombo = 1004;
inline constexpr int kIdBack = 1006;
inline constexpr int kIdNext = 1007;
inline constexpr int kIdBrowse = 1008;
inline constexpr int kIdStop = 1009;

using Kind = PageControl::Kind;
using Role = PageControl::Role;

// Choosing the operation and the folder.
inline constexpr std::array<PageControl, 5> kOperationPage{{
    // The field of the list; its items drop down below it.
    {Kind::kOperationList, kIdOperationCombo, nullptr, QRect(10, 100, 200, 22),
     Role::kOperationCombo, 1, "Operation", "The maintenance operation to run on the working copy",
     Role::kNone},
    {Kind::kText, kDynamicId, "", QRect(10, 130, 400, 70), Role::kDescription, 2,
     "Operation description", "What the chosen operation does", Role::kNone},
    {Kind::kText, kDynamicId, "Choose root &folder managed by CVS for processing.",
     QRect(10, 220, 400, 20), Role::kNone, 3, "Choose root folder managed by CVS for processing.",
     "", Role::kFolderEdit},
    {Kind::kEdit, kDynamicId, nullptr, QRect(10, 235, 400, 20), Role::kFolderEdit, 4, "Root folder",
     "The top folder of the CVS working copy to process", Role::kNone},
    {Kind::kButton, kIdBrowse, "Browse", QRect(415, 235, 60, 20), Role::kBrowseButton, 5, "Browse",
     "Choose the root folder in a folder picker", Role::kNone},
}};

// The new root of a change of CVSROOT. The list holds the new-root edit before its label.
inline constexpr std::array<PageControl, 4> kRootPage{{
    {Kind::kText, kDynamicId, "&Current CVSROOT: ", QRect(10, 105, 180, 20), Role::kNone, 1,
     "Current CVSROOT", "", Role::kCurrentRootEdit},
    {Kind::kReadOnlyEdit, kDynamicId, nullptr, QRect(105, 100, 360, 20), Role::kCurrentRootEdit, 2,
     "Current CVSROOT", "The repository address that the working copy records now", Role::kNone},
    {Kind::kText, kDynamicId, "Ne&w CVSROOT: ", QRect(10, 135, 180, 20), Role::kNone, 4,
     "New CVSROOT", "", Role::kNewRootEdit},
    {Kind::kEdit, kDynamicId, nullptr, QRect(105, 130, 360, 20), Role::kNewRootEdit, 3,
     "New CVSROOT", "The repository address to record in its place", Role::kNone},
}};

// The run of an operation: its log, and the Stop button, which lives only as long as the run
// and is in no page list.
inline constexpr std::array<PageControl, 2> kRunPage{{
    {Kind::kLogPane, kDynamicId, nullptr, QRect(0, 79, 480, 200), Role::kLog, 1, "Log",
     "What the operation does: a line for each folder examined and each file acted on",
     Role::kNone},
    {Kind::kButton, kIdStop, "Stop", QRect(10, 291, 70, 23), Role::kStopButton, 0, "Stop",
     "Stop the running operation", Role::kNone},
}};

}  // namespace zendra
