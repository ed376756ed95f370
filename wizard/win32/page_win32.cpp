#include "page_win32.h"

#include "resource.h"

namespace zendra {

// The template's buttons, which the resource script names by its own macros.
static_assert(IDC_EXIT == kIdExit && IDC_BACK == kIdBack && IDC_NEXT == kIdNext);

namespace {

// The page controls' styles. Every control a user works with is a tab stop (the list, the edits
// that take input, the buttons, the log); texts and the read-only edit are not.
constexpr DWORD kComboStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_VSCROLL | WS_TABSTOP |
                              CBS_DROPDOWNLIST | CBS_AUTOHSCROLL;  // 0x54210043
constexpr DWORD kTextStyle = WS_CHILD | WS_VISIBLE;                // 0x50000000
constexpr DWORD kEditStyle =
    WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOVSCROLL | ES_AUTOHSCROLL;  // 0x508100C0
constexpr DWORD kReadOnlyEditStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOVSCROLL |
                                     ES_AUTOHSCROLL | ES_READONLY;                  // 0x508008C0
constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;  // 0x50010000
// The log: rows drawn from the LogText, the list box keeping only their number; rows are selected
// as in any list of several (Shift with the arrows or a click, Ctrl with a click).
constexpr DWORD kLogStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL |
                            WS_TABSTOP | LBS_NODATA | LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT |
                            LBS_NOTIFY | LBS_EXTENDEDSEL;
// A combo box is made as high as its field and its dropped list together; the field takes the
// height the font gives it. The list holds the two operations.
constexpr int kDroppedListHeight = 28;

struct Win32Class {
    const char* name;
    DWORD style;
};

Win32Class ClassOf(Kind kind) {
    switch (kind) {
        case Kind::kOperationList:
            return {"COMBOBOX", kComboStyle};
        case Kind::kText:
            return {"STATIC", kTextStyle};
        case Kind::kEdit:
            return {"EDIT", kEditStyle};
        case Kind::kReadOnlyEdit:
            return {"EDIT", kReadOnlyEditStyle};
        case Kind::kButton:
            return {"BUTTON", kButtonStyle};
        case Kind::kLogPane:
            return {"LISTBOX", kLogStyle};
    }
    return {"STATIC", kTextStyle};
}

}  // namespace

HWND MakePageControl(const Win32PageHost& host, const PageControl& control, int dy) {
    const Win32Class made = ClassOf(control.kind);
    const int id = control.id == kDynamicId ? (*host.nextCtrlId)++ : control.id;
    const int height =
        control.rect.height + (control.kind == Kind::kOperationList ? kDroppedListHeight : 0);
    HWND window =
        CreateWindowExA(0, made.name, control.text, made.style, control.rect.x, control.rect.y + dy,
                        control.rect.width, height, host.dialog,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), host.instance, nullptr);
    SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(host.font), TRUE);
    return window;
}

Win32Page::Win32Page(const Win32PageHost& host, std::span<const PageControl> table)
    : m_table(table) {
    for (const PageControl& control : table)
        m_made.push_back(control.role == Role::kStopButton ? nullptr
                                                           : MakePageControl(host, control));
    // Once the page is complete, its controls form the list in the order the table gives.
    for (const size_t i : ListOrder(table))
        m_list.push_back(m_made[i]);
}

HWND Win32Page::Control(Role role) const {
    const size_t i = IndexOf(m_table, role);
    return i < m_made.size() ? m_made[i] : nullptr;
}

}  // namespace zendra
