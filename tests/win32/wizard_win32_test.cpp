// ZendraDUZozova.exe as its own process, read back and driven through window messages: the
// dialog template in its resources, the window and its page controls as the running program
// made them (class, id, style, rectangle), whole runs of both operations, refusals, and the
// question after Exit.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "temp_tree.h"
#include "window_driver.h"
#include "wizard_pages.h"

namespace zendra::test {
namespace {

const std::string kWizard = WinePath(ZENDRA_WIZARD_EXE);

// One control of the wizard's window as the running program made it.
struct Control {
    std::string className;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect = {};  // in the dialog's client area
    std::string text;
};

struct Collect {
    HWND dialog;
    std::map<int, Control>* controls;
};

BOOL CALLBACK CollectControl(HWND window, LPARAM data) {
    auto* collect = reinterpret_cast<Collect*>(data);
    if (GetParent(window) != collect->dialog) return TRUE;
    Control control;
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    control.className = className;
    control.style = DWORD(GetWindowLongA(window, GWL_STYLE));
    control.exStyle = DWORD(GetWindowLongA(window, GWL_EXSTYLE));
    GetWindowRect(window, &control.rect);
    MapWindowPoints(nullptr, collect->dialog, reinterpret_cast<POINT*>(&control.rect), 2);
    control.text = TextOf(window);
    (*collect->controls)[GetDlgCtrlID(window)] = control;
    return TRUE;
}

std::map<int, Control> ControlsOf(HWND dialog) {
    std::map<int, Control> controls;
    Collect collect{dialog, &controls};
    EnumChildWindows(dialog, CollectControl, reinterpret_cast<LPARAM>(&collect));
    return controls;
}

RECT Rect(int x, int y, int w, int h) {
    return RECT{x, y, x + w, y + h};
}

void ExpectControl(const std::map<int, Control>& controls, int id, const char* className,
                   DWORD style, RECT rect) {
    const auto found = controls.find(id);
    ASSERT_NE(found, controls.end()) << "no control " << id;
    const Control& c = found->second;
    EXPECT_EQ(lstrcmpiA(c.className.c_str(), className), 0) << id << ": " << c.className;
    // What the controls themselves change in the style they were made with: an edit draws the
    // border of WS_BORDER itself and reports the style without it; a list box shows its scroll
    // bars only while its rows pass its size.
    DWORD made = c.style;
    if (lstrcmpiA(className, "Edit") == 0 && (style & WS_BORDER)) made |= WS_BORDER;
    if (lstrcmpiA(className, "ListBox") == 0) made |= style & (WS_VSCROLL | WS_HSCROLL);
    EXPECT_EQ(made, style) << id << std::hex << ": " << made << " not " << style;
    EXPECT_EQ(c.rect.left, rect.left) << id;
    EXPECT_EQ(c.rect.top, rect.top) << id;
    EXPECT_EQ(c.rect.right, rect.right) << id;
    EXPECT_EQ(c.rect.bottom, rect.bottom) << id;
}

// The whole text of a window, however long.
std::string LongTextOf(HWND window) {
    const LRESULT length = SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
    std::string text(size_t(length) + 1, '\0');
    const LRESULT got = SendMessageA(window, WM_GETTEXT, WPARAM(text.size()),
                                     reinterpret_cast<LPARAM>(text.data()));
    text.resize(size_t(got > 0 ? got : 0));
    return text;
}

// Waits until the window's text holds part; false when it does not come.
bool WaitForText(HWND window, const std::string& part, DWORD timeoutMs = 60000) {
    const DWORD start = GetTickCount();
    while (LongTextOf(window).find(part) == std::string::npos) {
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(20);
    }
    return true;
}

// The wizard started as a process of its own; ended (killed if need be) with the object.
class Wizard {
public:
    // Started with arguments (a command line's words, quoted as need be) after the program's
    // name; waitForWindow false leaves the dialog unlooked-for (a message box may come instead).
    explicit Wizard(const std::string& arguments = "", bool waitForWindow = true) {
        std::string command = "\"" + kWizard + "\"";
        if (!arguments.empty()) command += " " + arguments;
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                           &startup, &process_) &&
            waitForWindow) {
            dialog_ = WaitForDialog("ZendraDUZozova", process_.dwProcessId);
        }
    }
    ~Wizard() {
        if (process_.hProcess == nullptr) return;
        if (WaitForSingleObject(process_.hProcess, 0) != WAIT_OBJECT_0) {
            TerminateProcess(process_.hProcess, 99);
        }
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }
    Wizard(const Wizard&) = delete;
    Wizard& operator=(const Wizard&) = delete;

    HWND dialog() const { return dialog_; }
    DWORD processId() const { return process_.dwProcessId; }
    // Waits for the process's end; false when it goes on.
    bool Ended(DWORD timeoutMs = 20000) const {
        return WaitForSingleObject(process_.hProcess, timeoutMs) == WAIT_OBJECT_0;
    }
    DWORD ExitCode() const {
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }
    HWND Item(int id) const { return GetDlgItem(dialog_, id); }
    // The control once the window has made it (the buttons are pressed by posted messages).
    HWND Await(int id, DWORD timeoutMs = 20000) const {
        const DWORD start = GetTickCount();
        HWND item;
        while ((item = Item(id)) == nullptr && GetTickCount() - start < timeoutMs)
            Sleep(20);
        return item;
    }
    void SetText(int id, const std::string& text) const {
        SendMessageA(Item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // A message box of the wizard, owned by its window: its text, then answer pressed.
    std::string Answer(const std::string& caption, int answer) const {
        HWND box = WaitForDialog(caption, processId(), dialog_);
        if (box == nullptr) return "<no \"" + caption + "\" box>";
        const std::string text = MessageBoxText(box);
        PressButton(box, answer);
        WaitUntilGone(box);
        return text;
    }

private:
    PROCESS_INFORMATION process_ = {};
    HWND dialog_ = nullptr;
};

std::wstring WideOf(const std::string& text, UINT codePage) {
    const int size =
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(std::max(size, 0)), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string Utf8Of(const std::wstring& wide) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(std::max(size, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                        nullptr, nullptr);
    return text;
}

// The window's whole text in UTF-8, through the wide messages: whatever the code pages of this
// process and of the window's.
std::string Utf8TextOf(HWND window) {
    const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(size_t(std::max<LRESULT>(length, 0)) + 1, L'\0');
    const LRESULT got = SendMessageW(window, WM_GETTEXT, WPARAM(text.size()),
                                     reinterpret_cast<LPARAM>(text.data()));
    text.resize(size_t(got > 0 ? got : 0));
    return Utf8Of(text);
}

void SetUtf8Text(HWND window, const std::string& text) {
    const std::wstring wide = WideOf(text, CP_UTF8);
    SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

// The path in UTF-8 below the folder top (in this process's code page), in the wide functions'
// long form.
std::wstring Below(const std::string& top, const std::string& relative) {
    std::string path = relative;
    std::replace(path.begin(), path.end(), '/', '\\');
    return L"\\\\?\\" + WideOf(top, CP_ACP) + L"\\" + WideOf(path, CP_UTF8);
}

void WriteBelow(const std::string& top, const std::string& relative, const std::string& bytes) {
    for (size_t at = relative.find('/'); at != std::string::npos; at = relative.find('/', at + 1))
        CreateDirectoryW(Below(top, relative.substr(0, at)).c_str(), nullptr);
    HANDLE file = CreateFileW(Below(top, relative).c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << relative << ": " << GetLastError();
    DWORD put = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(file);
}

std::string ReadBelow(const std::string& top, const std::string& relative) {
    HANDLE file = CreateFileW(Below(top, relative).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "<none>";
    std::string bytes(4096, '\0');
    DWORD got = 0;
    ::ReadFile(file, bytes.data(), DWORD(bytes.size()), &got, nullptr);
    CloseHandle(file);
    bytes.resize(got);
    return bytes;
}

INT_PTR CALLBACK Inert(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

class WizardWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveDisplay())
            GTEST_SKIP() << "Wine has no display (tools/windows-tests.sh gives one)";
    }
};

// Template 102 read from the program's resources.
TEST(WizardResources, TemplateIconPictureStringAndVersionRecord) {
    HMODULE image = LoadLibraryExA(kWizard.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(image, nullptr);
    HRSRC found = FindResourceA(image, MAKEINTRESOURCEA(102), MAKEINTRESOURCEA(5));  // RT_DIALOG
    ASSERT_NE(found, nullptr);
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(image, found)));
    auto word = [&](size_t& at) {
        WORD w;
        std::memcpy(&w, bytes + at, 2);
        at += 2;
        return w;
    };
    auto dword = [&](size_t& at) {
        DWORD d;
        std::memcpy(&d, bytes + at, 4);
        at += 4;
        return d;
    };
    auto text = [&](size_t& at) {  // a string of WCHARs in ASCII, or an ordinal as "#n"
        std::string s;
        if (word(at) == 0xFFFF) return "#" + std::to_string(word(at));
        at -= 2;
        for (WORD c; (c = word(at)) != 0;)
            s += char(c);
        return s;
    };
    size_t at = 0;
    EXPECT_EQ(word(at), 1);       // DLGTEMPLATEEX
    EXPECT_EQ(word(at), 0xFFFF);  // its signature
    EXPECT_EQ(dword(at), 0u);     // help id
    EXPECT_EQ(dword(at), DWORD(WS_EX_APPWINDOW));
    EXPECT_EQ(dword(at), 0x90CA00C0u);
    const WORD items = word(at);
    EXPECT_EQ(items, 3);
    EXPECT_EQ(word(at), 0);    // x
    EXPECT_EQ(word(at), 0);    // y
    EXPECT_EQ(word(at), 320);  // cx
    EXPECT_EQ(word(at), 200);  // cy
    EXPECT_EQ(text(at), "");   // no menu
    EXPECT_EQ(text(at), "");   // the standard dialog class
    EXPECT_EQ(text(at), "ZendraDUZozova");
    EXPECT_EQ(word(at), 8);       // points
    EXPECT_EQ(word(at), 0);       // weight
    EXPECT_EQ(bytes[at], 0);      // not italic
    EXPECT_EQ(bytes[at + 1], 1);  // DEFAULT_CHARSET
    at += 2;
    EXPECT_EQ(text(at), "MS Sans Serif");
    struct Item {
        int id;
        const char* text;
        short x, y, cx, cy;
        DWORD style;
    };
    const Item expected[] = {
        {1006, "<< Back", 138, 179, 50, 14, 0x50010000},
        {1007, "Next >>", 192, 179, 50, 14, 0x50010001},
        {1002, "Exit", 263, 179, 50, 14, 0x50010000},
    };
    for (int i = 0; i < items && i < 3; ++i) {
        at = (at + 3) & ~size_t(3);
        EXPECT_EQ(dword(at), 0u);  // help id
        EXPECT_EQ(dword(at), 0u);  // extended style
        EXPECT_EQ(dword(at), expected[i].style) << expected[i].text;
        EXPECT_EQ(short(word(at)), expected[i].x);
        EXPECT_EQ(short(word(at)), expected[i].y);
        EXPECT_EQ(short(word(at)), expected[i].cx);
        EXPECT_EQ(short(word(at)), expected[i].cy);
        EXPECT_EQ(int(dword(at)), expected[i].id);
        EXPECT_EQ(text(at), "#128");  // the button class
        EXPECT_EQ(text(at), expected[i].text);
        const WORD extra = word(at);  // creation data
        at += extra;
    }

    EXPECT_NE(FindResourceA(image, MAKEINTRESOURCEA(128), MAKEINTRESOURCEA(14)), nullptr);
    HBITMAP picture = LoadBitmapA(image, MAKEINTRESOURCEA(133));
    ASSERT_NE(picture, nullptr);
    BITMAP info = {};
    GetObjectA(picture, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 76);
    EXPECT_EQ(info.bmHeight, 66);
    DeleteObject(picture);
    char about[64] = {};
    LoadStringA(image, 101, about, sizeof about);
    EXPECT_STREQ(about, "&About ZendraDUZozova...");
    EXPECT_NE(FindResourceA(image, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(16)), nullptr);  // version
    FreeLibrary(image);
}

// The window and the three pages, read back from the running program, with a refused new root
// and a whole change of root over several Roots and an absolute Repository; the template's buttons
// where the dialog's own units put them, as this process's MapDialogRect gives them for the same
// template, moved with the window's edges where it grew to hold the pages' 480 x 325 pixels
// (Wine's stand-in for MS Sans Serif may give 6 x 12 pixels: 480 x 300, not Windows' 325).
TEST_F(WizardWindow, GeometryIdsClassesAndStylesOfEveryPageAndAWholeChangeOfRoot) {
    TempDir tree;
    const std::string old = ":pserver:old@cvs.example.org:/cvs";
    WriteFile(tree / "CVS/Root", old + "\n");
    WriteFile(tree / "CVS/Repository", "/cvs/mod\n");
    WriteFile(tree / "sub/CVS/Root", old + "\n");
    WriteFile(tree / "sub/CVS/Repository", "/cvs/mod/sub\n");  // absolute
    WriteFile(tree / "other/CVS/Root", ":ext:someone@elsewhere.org:/x\n");

    Wizard wizard;
    HWND dialog = wizard.dialog();
    ASSERT_NE(dialog, nullptr);
    const DWORD style = DWORD(GetWindowLongA(dialog, GWL_STYLE));
    EXPECT_EQ(style & 0x90CA00C0u, 0x90CA00C0u) << std::hex << style;
    EXPECT_EQ(style & (WS_MAXIMIZEBOX | WS_THICKFRAME), 0u);
    EXPECT_TRUE(GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_APPWINDOW);

    // The same template, made hidden in this process, for its units.
    HMODULE image = LoadLibraryExA(kWizard.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HRSRC found = FindResourceA(image, MAKEINTRESOURCEA(102), MAKEINTRESOURCEA(5));
    std::vector<BYTE> copy(SizeofResource(image, found));
    std::memcpy(copy.data(), LockResource(LoadResource(image, found)), copy.size());
    DWORD templateStyle;
    std::memcpy(&templateStyle, copy.data() + 12, 4);
    templateStyle &= ~DWORD(WS_VISIBLE);
    std::memcpy(copy.data() + 12, &templateStyle, 4);
    HWND units = CreateDialogIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(copy.data()),
                                            nullptr, Inert, 0);
    ASSERT_NE(units, nullptr);
    // Position and size are mapped apart, as the dialog manager places a template's control.
    const RECT size = [&] {
        RECT r = {0, 0, 320, 200};
        MapDialogRect(units, &r);
        return r;
    }();
    const LONG grownX = std::max<LONG>(0, 480 - size.right);
    const LONG grownY = std::max<LONG>(0, 325 - size.bottom);
    auto mapped = [&](int x, int y, int w, int h) {
        RECT r = {x, y, w, h};
        MapDialogRect(units, &r);
        return Rect(r.left + grownX, r.top + grownY, r.right, r.bottom);
    };
    RECT client = {};
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, size.right + grownX);
    EXPECT_EQ(client.bottom, size.bottom + grownY);
    std::printf("client area %ld x %ld\n", client.right, client.bottom);
    std::map<int, Control> controls = ControlsOf(dialog);
    ExpectControl(controls, 1006, "Button", 0x58010000, mapped(138, 179, 50, 14));  // disabled
    ExpectControl(controls, 1007, "Button", 0x50010001, mapped(192, 179, 50, 14));
    ExpectControl(controls, 1002, "Button", 0x50010000, mapped(263, 179, 50, 14));
    DestroyWindow(units);
    FreeLibrary(image);
    EXPECT_EQ(controls[1006].text, "<< Back");
    EXPECT_EQ(controls[1007].text, "Next >>");
    EXPECT_EQ(controls[1002].text, "Exit");

    // The Operation page: dynamic ids from 3000.
    // The list box takes WS_VSCROLL from the combo box, which keeps the rest; the window is its
    // field, as high as the font makes it (the 50 pixels it is made with hold its dropped list).
    ExpectControl(controls, 1004, "ComboBox", 0x54210043 & ~DWORD(WS_VSCROLL),
                  Rect(10, 100, 200, controls[1004].rect.bottom - 100));
    ExpectControl(controls, 3000, "Static", 0x50000000, Rect(10, 130, 400, 70));
    ExpectControl(controls, 3001, "Static", 0x50000000, Rect(10, 220, 400, 20));
    ExpectControl(controls, 3002, "Edit", 0x508100C0, Rect(10, 235, 400, 20));
    ExpectControl(controls, 1008, "Button", 0x50010000, Rect(415, 235, 60, 20));
    EXPECT_EQ(controls.size(), 8u);
    EXPECT_EQ(controls[3001].text, "Choose root &folder managed by CVS for processing.");
    EXPECT_EQ(controls[3000].text.rfind("    This operation allows to change server bindings", 0),
              0u);
    EXPECT_EQ(SendMessageA(wizard.Item(1004), CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageA(wizard.Item(1004), CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(FocusOf(dialog), wizard.Item(1004));

    // The Root page: 3003 to 3006, the root read from the folder's own Root.
    wizard.SetText(3002, tree.path() + "\\\\");
    PressButton(dialog, 1007);
    ASSERT_TRUE(WaitForFocus(dialog, wizard.Await(3006)));
    controls = ControlsOf(dialog);
    ExpectControl(controls, 3003, "Static", 0x50000000, Rect(10, 105, 180, 20));
    ExpectControl(controls, 3004, "Edit", 0x508008C0, Rect(105, 100, 360, 20));
    ExpectControl(controls, 3005, "Static", 0x50000000, Rect(10, 135, 180, 20));
    ExpectControl(controls, 3006, "Edit", 0x508100C0, Rect(105, 130, 360, 20));
    EXPECT_EQ(controls.size(), 7u);
    EXPECT_EQ(controls[3004].text, old);
    EXPECT_EQ(controls[3006].text, old);
    EXPECT_EQ(controls[3003].text, "&Current CVSROOT: ");
    EXPECT_EQ(controls[3005].text, "Ne&w CVSROOT: ");
    EXPECT_TRUE(IsWindowEnabled(wizard.Item(1006)));

    // A new root that cvs would not read is refused by the engine's parser; the page stays.
    wizard.SetText(3006, "not a root");
    PressButton(dialog, 1007);
    EXPECT_NE(wizard.Answer("error", IDOK).find("The new CVSROOT cannot be used by cvs: "),
              std::string::npos);
    EXPECT_EQ(TextOf(wizard.Item(3006)), "not a root");
    EXPECT_EQ(wizard.Item(3007), nullptr);

    // The Run page: the log, 3007; the run's end leaves Next disabled, Back and Exit enabled.
    const std::string fresh = ":pserver:new@cvs.example.org:/srv/cvs";  // the path moves too
    wizard.SetText(3006, fresh);
    PressButton(dialog, 1007);
    ASSERT_TRUE(WaitForText(wizard.Await(3007), "Finished.")) << LongTextOf(wizard.Item(3007));
    ASSERT_TRUE(WaitUntilGone(wizard.Item(1009)));
    controls = ControlsOf(dialog);
    ExpectControl(controls, 3007, "ListBox",
                  WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP |
                      LBS_NODATA | LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY |
                      LBS_EXTENDEDSEL,
                  Rect(0, 79, 480, 200));
    EXPECT_EQ(controls.size(), 4u);
    EXPECT_FALSE(IsWindowEnabled(wizard.Item(1007)));
    EXPECT_TRUE(IsWindowEnabled(wizard.Item(1006)));
    EXPECT_TRUE(IsWindowEnabled(wizard.Item(1002)));
    const std::string log = LongTextOf(wizard.Item(3007));
    EXPECT_EQ(log.rfind("Starting changing CVSROOT:\r\n\r\n", 0), 0u) << log;
    EXPECT_NE(log.find("\r\nFinished.\r\n\t"), std::string::npos) << log;
    EXPECT_NE(log.find("\t1 files skipped\r\n\t0 errors"), std::string::npos) << log;
    // Every line of the log is a row of the list box once the run is over, the last on show.
    const HWND logBox = wizard.Item(3007);
    const LRESULT rows = SendMessageA(logBox, LB_GETCOUNT, 0, 0);
    EXPECT_EQ(size_t(rows),
              size_t(std::count(log.begin(), log.end(), '\n')) + (log.ends_with('\n') ? 0 : 1));
    RECT logArea = {};
    GetClientRect(logBox, &logArea);
    const LRESULT rowHeight = std::max<LRESULT>(1, SendMessageA(logBox, LB_GETITEMHEIGHT, 0, 0));
    EXPECT_GE(SendMessageA(logBox, LB_GETTOPINDEX, 0, 0) + logArea.bottom / rowHeight, rows);
    EXPECT_EQ(ReadFile(tree / "CVS/Root"), fresh);
    EXPECT_EQ(ReadFile(tree / "sub/CVS/Root"), fresh);
    EXPECT_EQ(ReadFile(tree / "other/CVS/Root"), ":ext:someone@elsewhere.org:/x\n");
    EXPECT_EQ(ReadFile(tree / "CVS/Repository"), "/srv/cvs/mod\n");
    EXPECT_EQ(ReadFile(tree / "sub/CVS/Repository"), "/srv/cvs/mod/sub\n");

    // Exit asks; No keeps everything, Yes ends the program.
    PressButton(dialog, 1002);
    EXPECT_EQ(wizard.Answer("Request", IDNO), "Quit CVS tools?");
    EXPECT_FALSE(wizard.Ended(200));
    EXPECT_TRUE(IsWindowVisible(dialog));
    PressButton(dialog, 1002);
    EXPECT_EQ(wizard.Answer("Request", IDYES), "Quit CVS tools?");
    EXPECT_TRUE(wizard.Ended());
}

// The window class the Win32 face makes a kind of control of, and whether Tab stops at it.
struct KindClass {
    const char* name;
    bool tabStop;
};

KindClass ClassOf(Kind kind) {
    switch (kind) {
        case Kind::kOperationList:
            return {"ComboBox", true};
        case Kind::kText:
            return {"Static", false};
        case Kind::kEdit:
            return {"Edit", true};
        case Kind::kReadOnlyEdit:
            return {"Edit", false};
        case Kind::kButton:
            return {"Button", true};
        case Kind::kLogPane:
            return {"ListBox", true};
    }
    return {"", false};
}

// Holds the page on show to its table, its dynamic ids from firstDynamic: each control's class,
// rectangle (of an operation list, its field's top, left and width: the font sets its height),
// text and tab stop, and their order, the table's (the windows' order, which Tab follows). Stop
// is read while the run goes on (running): on the row of the template's buttons; the run makes
// it, in no order with the page's controls.
void ExpectPageFollowsTable(HWND dialog, std::span<const PageControl> table, int firstDynamic,
                            bool running) {
    const std::map<int, Control> controls = ControlsOf(dialog);
    const RECT back = controls.at(kIdBack).rect;
    int dynamic = firstDynamic;
    std::vector<HWND> made;
    for (const PageControl& control : table) {
        const int id = control.id == kDynamicId ? dynamic++ : control.id;
        SCOPED_TRACE("control " + std::to_string(id));
        const auto found = controls.find(id);
        if (control.role == Role::kStopButton && !running) {
            EXPECT_EQ(found, controls.end());
            continue;
        }
        ASSERT_NE(found, controls.end());
        const Control& c = found->second;
        const KindClass kind = ClassOf(control.kind);
        EXPECT_EQ(lstrcmpiA(c.className.c_str(), kind.name), 0) << c.className;
        EXPECT_EQ((c.style & WS_TABSTOP) != 0, kind.tabStop);
        if (lstrcmpiA(kind.name, "Edit") == 0) {
            EXPECT_EQ((c.style & ES_READONLY) != 0, control.kind == Kind::kReadOnlyEdit);
        }
        const int dy = control.role == Role::kStopButton ? int(back.top) - kButtonRowTop : 0;
        EXPECT_EQ(c.rect.left, control.rect.x);
        EXPECT_EQ(c.rect.top, control.rect.y + dy);
        EXPECT_EQ(c.rect.right, control.rect.x + control.rect.width);
        if (control.kind != Kind::kOperationList) {
            EXPECT_EQ(c.rect.bottom, control.rect.y + dy + control.rect.height);
        }
        if (control.text != nullptr && *control.text != '\0') {
            EXPECT_EQ(c.text, control.text);
        }
        if (control.role != Role::kStopButton) made.push_back(GetDlgItem(dialog, id));
    }
    for (size_t i = 1; i < made.size(); ++i)
        EXPECT_EQ(GetWindow(made[i - 1], GW_HWNDNEXT), made[i]) << "after control " << i - 1;
}

// The controls that take a dynamic id in table.
int DynamicIds(std::span<const PageControl> table) {
    return int(std::count_if(table.begin(), table.end(),
                             [](const PageControl& c) { return c.id == kDynamicId; }));
}

// Every page the running program shows is made as the pages' tables (wizard_pages.h) say, Stop
// while a run goes on included.
TEST_F(WizardWindow, EveryPageFollowsItsTable) {
    TempDir tree;
    WriteFile(tree / "CVS/Root", ":pserver:old@cvs.example.org:/cvs\n");
    constexpr int kFolders = 1500;  // a cleanup long enough to be stopped
    for (int i = 0; i < kFolders; ++i)
        WriteFile(tree / ("d" + std::to_string(i) + "/.#.t"), "");

    Wizard wizard;
    HWND dialog = wizard.dialog();
    ASSERT_NE(dialog, nullptr);
    int ids = kFirstDynamicId;
    {
        SCOPED_TRACE("Operation page");
        ExpectPageFollowsTable(dialog, kOperationPage, ids, false);
    }
    ids += DynamicIds(kOperationPage);
    wizard.SetText(ids - 1, tree.path());
    PressButton(dialog, kIdNext);
    ASSERT_NE(wizard.Await(ids + 3), nullptr);
    {
        SCOPED_TRACE("Root page");
        ExpectPageFollowsTable(dialog, kRootPage, ids, false);
    }
    ids += DynamicIds(kRootPage);
    PressButton(dialog, kIdBack);
    ASSERT_NE(wizard.Await(kIdOperationCombo), nullptr);
    ids += DynamicIds(kOperationPage);
    SendMessageA(wizard.Item(kIdOperationCombo), CB_SETCURSEL, 1, 0);
    PressButton(dialog, kIdNext);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(kIdStop, BN_CLICKED), 0);
    HWND question = WaitForDialog("request", wizard.processId(), dialog);
    ASSERT_NE(question, nullptr);
    {
        SCOPED_TRACE("Run page, running");
        ExpectPageFollowsTable(dialog, kRunPage, ids, true);
    }
    PressButton(question, IDYES);
    ASSERT_TRUE(WaitForText(wizard.Await(ids), "Stopped.")) << LongTextOf(wizard.Item(ids));
    ASSERT_TRUE(WaitUntilGone(wizard.Item(kIdStop)));
    {
        SCOPED_TRACE("Run page, after the run");
        ExpectPageFollowsTable(dialog, kRunPage, ids, false);
    }
    PressButton(dialog, IDCANCEL);
    EXPECT_TRUE(wizard.Ended());
}

// A folder that holds no CVS\Root is refused for a change of root, naming the file probed; Browse
// cancelled leaves the folder; the cleanup takes it, deletes its temporary files and says so;
// Escape then ends the program at once.
TEST_F(WizardWindow, RefusedFolderThenACleanupThenEscape) {
    TempDir tree;
    WriteFile(tree / ".#.a.c.1.2", "old");
    WriteFile(tree / "sub/.#.b.h.1.1", "old");
    WriteFile(tree / "sub/keep.c", "new");

    Wizard wizard;
    HWND dialog = wizard.dialog();
    ASSERT_NE(dialog, nullptr);
    PressButton(dialog, 1007);
    EXPECT_EQ(wizard.Answer("Error", IDOK), "You must define folder for processing");
    wizard.SetText(3002, tree.path());
    PressButton(dialog, 1007);
    EXPECT_NE(wizard.Answer("error", IDOK).find("You specify folder not managed by CVS:"),
              std::string::npos);
    EXPECT_TRUE(IsWindow(wizard.Item(3002)));  // still the Operation page

    // Browse opens the system's folder picker, owned by the wizard; cancelled, it changes
    // nothing.
    PressButton(dialog, 1008);
    HWND picker = WaitForDialog("", wizard.processId(), dialog);
    ASSERT_NE(picker, nullptr);
    PressButton(picker, IDCANCEL);
    EXPECT_TRUE(WaitUntilGone(picker));
    EXPECT_EQ(TextOf(wizard.Item(3002)), tree.path());

    SendMessageA(wizard.Item(1004), CB_SETCURSEL, 1, 0);
    PressButton(dialog, 1007);
    ASSERT_TRUE(WaitForText(wizard.Await(3003), "Finished.")) << LongTextOf(wizard.Item(3003));
    const std::string log = LongTextOf(wizard.Item(3003));
    EXPECT_EQ(log.rfind("Starting deleting of temporary files:\r\n\r\n", 0), 0u) << log;
    EXPECT_NE(log.find("\t2 files deleted\r\n\t0 errors"), std::string::npos) << log;
    EXPECT_FALSE(Exists(tree / ".#.a.c.1.2"));
    EXPECT_FALSE(Exists(tree / "sub/.#.b.h.1.1"));
    EXPECT_TRUE(Exists(tree / "sub/keep.c"));

    PressButton(dialog, IDCANCEL);  // what the dialog manager makes of Escape
    EXPECT_TRUE(wizard.Ended());
}

BOOL CALLBACK FindTreeView(HWND window, LPARAM data) {
    char className[64] = {};
    GetClassNameA(window, className, sizeof className);
    if (lstrcmpiA(className, WC_TREEVIEWA) != 0) return TRUE;
    *reinterpret_cast<HWND*>(data) = window;
    return FALSE;
}

// Sends a tree view message whose parameters are handles, not pointers: it passes between
// processes as it is. Waits (bounded) for an item as the answer.
HTREEITEM AwaitItem(HWND tree, UINT message, WPARAM wParam, LPARAM lParam = 0,
                    DWORD timeoutMs = 20000) {
    const DWORD start = GetTickCount();
    for (;;) {
        const auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, message, wParam, lParam));
        if (item != nullptr || GetTickCount() - start > timeoutMs) return item;
        Sleep(20);
    }
}

// Opens the picker from the wizard with the folder typed, chooses its only subfolder and presses
// OK.
void PickInThePicker(bool slashes) {
    TempDir tree;
    MakeDirs(tree / "only-child");
    std::string folder = tree.path();
    if (slashes) {
        std::replace(folder.begin(), folder.end(), '\\', '/');
        folder += "/";
    }

    Wizard wizard;
    HWND dialog = wizard.dialog();
    ASSERT_NE(dialog, nullptr);
    wizard.SetText(3002, folder);
    // Under Wine the picker now and then opens without the folder typed selected (its tree lacks
    // the item); it is then cancelled and opened again, a few times at most, and each such opening
    // is told.
    HWND picker = nullptr, view = nullptr;
    HTREEITEM typed = nullptr;
    for (int attempt = 0; attempt < 5 && typed == nullptr; ++attempt) {
        if (picker != nullptr) {
            std::printf("the picker opened without the folder typed selected; opened again\n");
            PressButton(picker, IDCANCEL);
            ASSERT_TRUE(WaitUntilGone(picker));
        }
        PressButton(dialog, 1008);
        picker = WaitForDialog("", wizard.processId(), dialog);
        ASSERT_NE(picker, nullptr);
        view = nullptr;
        EnumChildWindows(picker, FindTreeView, reinterpret_cast<LPARAM>(&view));
        ASSERT_NE(view, nullptr);
        typed = AwaitItem(view, TVM_GETNEXTITEM, TVGN_CARET, 0, 3000);
    }
    ASSERT_NE(typed, nullptr);
    SendMessageA(view, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(typed));
    const HTREEITEM child =
        AwaitItem(view, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(typed));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(SendMessageA(view, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(child)), 0);
    ASSERT_TRUE(SendMessageA(view, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(child)));
    EXPECT_EQ(AwaitItem(view, TVM_GETNEXTITEM, TVGN_CARET), child);
    PressButton(picker, IDOK);
    EXPECT_TRUE(WaitUntilGone(picker));
    EXPECT_EQ(TextOf(wizard.Item(3002)), tree / "only-child");
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(WaitForDialog("", wizard.processId(), dialog, 300), nullptr);  // no picker, no box

    PressButton(dialog, IDCANCEL);
    EXPECT_TRUE(wizard.Ended());
}

// Browse opens the system's folder picker at the folder typed, also one typed with '/' and a
// trailing separator, as "Next >>" takes it; the subfolder chosen in its tree and OK put that
// subfolder's path in the folder's edit. The picker is driven through its tree view's messages
// from this process.
TEST_F(WizardWindow, BrowsePicksTheFolderChosenInThePicker) {
    for (const bool slashes : {false, true}) {
        SCOPED_TRACE(slashes ? "typed with '/'" : "typed with '\\'");
        PickInThePicker(slashes);
    }
}

// Stop, pressed while a cleanup of many folders goes on (its click queued right behind the one
// on "Next >>"): "Abort operation?" answered Yes ends the run with "Stopped." and the counts
// reached, with temporary files left; Exit is refused without a word until the run has ended.
TEST_F(WizardWindow, StopInTheMiddleOfACleanup) {
    TempDir tree;
    constexpr int kFolders = 1500;
    for (int i = 0; i < kFolders; ++i)
        WriteFile(tree / ("d" + std::to_string(i) + "/.#.t"), "");

    Wizard wizard;
    HWND dialog = wizard.dialog();
    ASSERT_NE(dialog, nullptr);
    wizard.SetText(3002, tree.path());
    SendMessageA(wizard.Item(1004), CB_SETCURSEL, 1, 0);
    PressButton(dialog, 1007);
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(1009, BN_CLICKED), 0);
    HWND question = WaitForDialog("request", wizard.processId(), dialog);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(MessageBoxText(question), "Abort operation?");
    PostMessageA(dialog, WM_CLOSE, 0, 0);  // refused: the run goes on
    PressButton(question, IDYES);
    ASSERT_TRUE(WaitForText(wizard.Await(3003), "Stopped.")) << LongTextOf(wizard.Item(3003));
    const std::string log = LongTextOf(wizard.Item(3003));
    EXPECT_EQ(log.find("Finished."), std::string::npos) << log;
    int left = 0;
    for (int i = 0; i < kFolders; ++i)
        left += Exists(tree / ("d" + std::to_string(i) + "/.#.t")) ? 1 : 0;
    EXPECT_GT(left, 0);
    EXPECT_NE(log.find("\t" + std::to_string(kFolders - left) + " files deleted"),
              std::string::npos)
        << log;
    EXPECT_EQ(WaitForDialog("Request", wizard.processId(), dialog, 500), nullptr);
    EXPECT_TRUE(IsWindowVisible(dialog));
    PressButton(dialog, IDCANCEL);
    EXPECT_TRUE(wizard.Ended());
}

// A folder on the command line fills the first page's folder edit, as it is given; nothing else
// is done before "Next >>", which takes it as typed. A start without arguments leaves it empty.
TEST_F(WizardWindow, TheFolderOfTheCommandLineFillsTheFirstPage) {
    TempDir tree;
    WriteFile(tree / "with space/CVS/Root", ":pserver:old@host:/cvs\n");
    const std::string folder = tree / "with space";
    const struct {
        std::string arguments;
        std::string shown;
    } cases[] = {
        {"", ""},
        {"\"" + folder + "\"", folder},
        {"-- \"" + folder + "\"", folder},
        // A backslash before the closing quote escapes it: "C:\" comes as C:" and is taken as C:\.
        {"\"" + folder + "\\\"", folder + "\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        Wizard wizard(c.arguments);
        ASSERT_NE(wizard.dialog(), nullptr);
        HWND edit = wizard.Await(3002);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(TextOf(edit), c.shown);
        EXPECT_EQ(FocusOf(wizard.dialog()), wizard.Item(1004));
        if (c.shown.empty()) continue;
        PressButton(wizard.dialog(), 1007);  // the Root page, the folder's own root read
        ASSERT_TRUE(WaitForFocus(wizard.dialog(), wizard.Await(3006)));
        EXPECT_EQ(TextOf(wizard.Item(3004)), ":pserver:old@host:/cvs");
    }
}

// Two folders, or an option it does not know, are refused in a message box, status 2, before any
// window; --help and --version are told in one, status 0.
TEST_F(WizardWindow, AWrongCommandLineIsRefusedAndHelpAndVersionAreTold) {
    const struct {
        std::string arguments;
        std::string told;
        DWORD status;
    } cases[] = {
        {"C:\\a C:\\b", "ZendraDUZozova: only one folder can be given, not 2", 2},
        {"--frobnicate", "ZendraDUZozova: Unknown option '--frobnicate'.", 2},
        {"--help", "Usage: ZendraDUZozova [options] [folder]", 0},
        {"/?", "Usage: ZendraDUZozova [options] [folder]", 0},
        {"--version", "ZendraDUZozova 1.", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        Wizard wizard(c.arguments, false);
        HWND box = WaitForDialog("ZendraDUZozova", wizard.processId());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(MessageBoxText(box).rfind(c.told, 0), 0u) << MessageBoxText(box);
        PressButton(box, IDOK);
        ASSERT_TRUE(wizard.Ended());
        EXPECT_EQ(wizard.ExitCode(), c.status);
    }
}

// A working copy whose folders and files are named in Cyrillic, Japanese and with an emoji,
// none of which the code page 1252 holds: the folder typed (as Unicode text, which the wizard
// takes in UTF-8) is taken, its root shown, every Root below rewritten and every temporary file
// deleted, and the log shows the names as they are.
TEST_F(WizardWindow, NamesInAnyScriptAreTakenWalkedAndShown) {
    TempDir tree;
    const std::string old = ":pserver:old@cvs.example.org:/cvs";
    const std::string fresh = ":pserver:new@cvs.example.org:/cvs";
    const std::string top = "Проект";
    for (const std::string root :
         {"Проект/CVS/Root", "Проект/日本/CVS/Root", "Проект/日本/😀 emoji/CVS/Root"})
        WriteBelow(tree.path(), root, old + "\n");
    WriteBelow(tree.path(), "Проект/日本/.#.файл.c.1.2", "x");
    WriteBelow(tree.path(), "Проект/日本/😀 emoji/.#.😀", "x");
    const std::string folder = tree.path() + "\\" + top;

    Wizard wizard;
    HWND dialog = wizard.dialog();
    ASSERT_NE(dialog, nullptr);
    SetUtf8Text(wizard.Item(3002), folder);
    EXPECT_EQ(Utf8TextOf(wizard.Item(3002)), folder);
    PressButton(dialog, 1007);
    ASSERT_TRUE(WaitForFocus(dialog, wizard.Await(3006)))
        << MessageBoxText(WaitForDialog("", wizard.processId(), dialog, 500));
    EXPECT_EQ(Utf8TextOf(wizard.Item(3004)), old);
    SetUtf8Text(wizard.Item(3006), fresh);
    PressButton(dialog, 1007);
    HWND log = wizard.Await(3007);
    ASSERT_NE(log, nullptr);
    const DWORD start = GetTickCount();
    while (Utf8TextOf(log).find("Finished.") == std::string::npos && GetTickCount() - start < 60000)
        Sleep(20);
    std::string text = Utf8TextOf(log);
    for (const std::string& line : {"Examining folder:\t" + folder + "\\日本\\😀 emoji\r\n",
                                    "\tModified:\t" + folder + "\\日本\\CVS\\Root\r\n",
                                    std::string("\t3 files processed\r\n")})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(ReadBelow(tree.path(), "Проект/日本/😀 emoji/CVS/Root"), fresh);

    // Back to the first page: the cleanup on the same folder.
    ASSERT_TRUE(WaitUntilGone(wizard.Item(1009)));
    PressButton(dialog, 1006);
    ASSERT_TRUE(WaitForFocus(dialog, wizard.Await(3011)));
    PressButton(dialog, 1006);
    ASSERT_NE(wizard.Await(3014), nullptr);
    EXPECT_EQ(Utf8TextOf(wizard.Item(3014)), folder);
    SendMessageA(wizard.Item(1004), CB_SETCURSEL, 1, 0);
    PressButton(dialog, 1007);
    log = wizard.Await(3015);
    ASSERT_NE(log, nullptr);
    while (Utf8TextOf(log).find("Finished.") == std::string::npos && GetTickCount() - start < 60000)
        Sleep(20);
    text = Utf8TextOf(log);
    for (const std::string& line : {"\tDeleted:\t" + folder + "\\日本\\.#.файл.c.1.2\r\n",
                                    "\tDeleted:\t" + folder + "\\日本\\😀 emoji\\.#.😀\r\n",
                                    std::string("\t2 files deleted\r\n")})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    PressButton(dialog, IDCANCEL);
    EXPECT_TRUE(wizard.Ended());
}

// The keyboard's choice of operation on the closed list (Down, Up: key events sent to the list,
// which has the focus) shows that operation's description at once, as the mouse's does.
TEST_F(WizardWindow, TheDescriptionFollowsTheOperationChosenByKeys) {
    Wizard wizard;
    HWND dialog = wizard.dialog();
    ASSERT_NE(dialog, nullptr);
    HWND list = wizard.Item(1004);
    ASSERT_TRUE(WaitForFocus(dialog, list));
    const std::string change = "    This operation allows to change server bindings";
    EXPECT_EQ(TextOf(wizard.Item(3000)).rfind(change, 0), 0u);
    const auto waitDescription = [&](bool cleanup) {
        const DWORD start = GetTickCount();
        while ((TextOf(wizard.Item(3000)).rfind(change, 0) == 0) == cleanup &&
               GetTickCount() - start < 5000)
            Sleep(20);
        return TextOf(wizard.Item(3000));
    };
    PostMessageA(list, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(list, WM_KEYUP, VK_DOWN, 0xC0000001);
    const std::string cleanup = waitDescription(true);
    EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(cleanup.rfind(change, 0), std::string::npos) << cleanup;
    EXPECT_FALSE(cleanup.empty());
    PostMessageA(list, WM_KEYDOWN, VK_UP, 0);
    PostMessageA(list, WM_KEYUP, VK_UP, 0xC0000001);
    EXPECT_EQ(waitDescription(false).rfind(change, 0), 0u);
    EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 0);
    PressButton(dialog, IDCANCEL);
    EXPECT_TRUE(wizard.Ended());
}

// The new root's edit takes 999 characters, the most a root may have, as the Linux wizard's.
TEST_F(WizardWindow, TheNewRootTakesNoMoreThan999Characters) {
    TempDir tree;
    WriteFile(tree / "CVS/Root", ":local:/cvs\n");
    Wizard wizard;
    HWND dialog = wizard.dialog();
    ASSERT_NE(dialog, nullptr);
    wizard.SetText(3002, tree.path());
    PressButton(dialog, 1007);
    HWND edit = wizard.Await(3006);
    ASSERT_TRUE(WaitForFocus(dialog, edit));
    EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 999);
    // Typed: the characters past the limit are not taken.
    SendMessageA(edit, EM_SETSEL, 0, -1);
    const std::string typed(1201, 'r');
    SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(typed.c_str()));
    EXPECT_EQ(TextOf(edit).size(), 999u);
    PressButton(dialog, IDCANCEL);
    EXPECT_TRUE(wizard.Ended());
}

// Every control of every page inside the client area and clear of every other (labels, whose
// boxes are taller than their text, aside), the Stop button's page included, under the dialog
// font of this Wine prefix and under a smaller one (72 dots per inch: a client area of the
// template's well below the pages' 480 x 325).
class WizardLayout : public WizardWindow {
protected:
    // The prefix's dots per inch for the programs started from now on (Wine keeps them in
    // HKEY_CURRENT_CONFIG\Software\Fonts); 0: as they were before the test.
    void SetLogPixels(DWORD dpi) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_CONFIG, "Software\\Fonts", 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        if (!m_saved) {
            DWORD size = sizeof m_was;
            m_had = RegQueryValueExA(key, "LogPixels", nullptr, nullptr,
                                     reinterpret_cast<BYTE*>(&m_was), &size) == ERROR_SUCCESS;
            m_saved = true;
        }
        if (dpi == 0 && !m_had) {
            RegDeleteValueA(key, "LogPixels");
        } else {
            const DWORD value = dpi == 0 ? m_was : dpi;
            RegSetValueExA(key, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                           sizeof value);
        }
        RegCloseKey(key);
    }
    void TearDown() override {
        if (m_saved) SetLogPixels(0);
    }

    // What overlaps or leaves the client area on the page on show.
    static std::string Faults(HWND dialog, const std::string& page) {
        RECT client = {};
        GetClientRect(dialog, &client);
        std::string faults;
        std::vector<std::pair<int, Control>> solid;
        for (const auto& [id, control] : ControlsOf(dialog)) {
            if (!(control.style & WS_VISIBLE)) continue;
            const RECT& r = control.rect;
            if (r.left < 0 || r.top < 0 || r.right > client.right || r.bottom > client.bottom)
                faults += page + ": " + std::to_string(id) + " leaves the client area\n";
            if (lstrcmpiA(control.className.c_str(), "Static") != 0)
                solid.emplace_back(id, control);
        }
        for (size_t i = 0; i < solid.size(); ++i) {
            for (size_t j = i + 1; j < solid.size(); ++j) {
                RECT both = {};
                if (IntersectRect(&both, &solid[i].second.rect, &solid[j].second.rect)) {
                    faults += page + ": " + std::to_string(solid[i].first) + " overlaps " +
                              std::to_string(solid[j].first) + "\n";
                }
            }
        }
        return faults;
    }

    void CheckEveryPage(DWORD dpi) {
        SCOPED_TRACE("LogPixels " + std::to_string(dpi));
        SetLogPixels(dpi);
        TempDir tree;
        WriteFile(tree / "CVS/Root", ":local:/cvs\n");
        for (int i = 0; i < 1500; ++i)
            WriteFile(tree / ("d" + std::to_string(i) + "/.#.t"), "");
        Wizard wizard;
        HWND dialog = wizard.dialog();
        ASSERT_NE(dialog, nullptr);
        RECT client = {};
        GetClientRect(dialog, &client);
        std::printf("LogPixels %lu: client area %ld x %ld\n", dpi, client.right, client.bottom);
        EXPECT_GE(client.right, 480);
        EXPECT_GE(client.bottom, 325);
        EXPECT_EQ(Faults(dialog, "Operation"), "");
        wizard.SetText(3002, tree.path());
        PressButton(dialog, 1007);
        ASSERT_TRUE(WaitForFocus(dialog, wizard.Await(3006)));
        EXPECT_EQ(Faults(dialog, "Root"), "");
        PressButton(dialog, 1006);
        ASSERT_NE(wizard.Await(3009), nullptr);
        SendMessageA(wizard.Item(1004), CB_SETCURSEL, 1, 0);
        PressButton(dialog, 1007);
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(1009, BN_CLICKED), 0);
        HWND question = WaitForDialog("request", wizard.processId(), dialog);
        ASSERT_NE(question, nullptr);
        ASSERT_NE(wizard.Item(1009), nullptr);
        EXPECT_EQ(Faults(dialog, "Run"), "");
        // The Stop button level with the template's buttons.
        EXPECT_EQ(ControlsOf(dialog)[1009].rect.top, ControlsOf(dialog)[1006].rect.top);
        PressButton(question, IDYES);
        ASSERT_TRUE(WaitUntilGone(wizard.Await(1009)));
        PressButton(dialog, IDCANCEL);
        EXPECT_TRUE(wizard.Ended());
    }

private:
    bool m_saved = false;  // the value as it was, read
    bool m_had = false;
    DWORD m_was = 0;
};

TEST_F(WizardLayout, NoControlOverlapsAnotherOrLeavesTheWindowAtTwoDialogFonts) {
    CheckEveryPage(96);
    CheckEveryPage(72);
}

}  // namespace
}  // namespace zendra::test
