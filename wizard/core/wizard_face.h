// What a window must do to show the wizard: the face that the core (wizard_core.h) drives. The
// core holds the state and decides everything; a face shows what it is told and hands the
// user's events back to the core (WizardCore::OnNext and the others). A Qt dialog implements it,
// and so can a plain Win32 window procedure: no call takes or gives anything but standard types.
//
// Every call but Post is made on the face's thread, the one that runs its window, and only from
// inside a call of the core made on that thread, or from work that Post handed over.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zendra {

// The pages of the wizard.
enum class WizardPage {
    kOperation,  // the operation list with its description, the folder edit, "Browse"
    kRoot,       // the current root, read-only, and the new root to edit
    kRun,        // the log of a run, and "Stop" while the run goes on
};

// What a page shows when it is built. Text is bytes: a face shows what is not valid UTF-8 one
// character per byte, and gives back what it shows as the same bytes.
struct PageValues {
    WizardPage page = WizardPage::kOperation;
    std::string title;                    // the header band's title
    std::vector<std::string> operations;  // kOperation: the list's items, by operation index
    int operation = 0;                    // kOperation: the item chosen
    std::string folder;                   // kOperation: the folder edit's text
    std::string currentRoot;              // kRoot: the current root's edit
    std::string newRoot;                  // kRoot: the new root's edit, all of it selected
};

// The states of the three template buttons ("<< Back", "Next >>", "Exit") and of "Stop", which
// exists only while a run goes on. Which push button is the default one is the face's: the one
// that has the focus while it has it, else "Next >>".
struct ButtonStates {
    bool back = false;
    bool next = true;
    bool exit = true;
    bool stop = false;  // true: the run page shows "Stop"; false: a face deletes it
};

// How the wizard ends.
enum class WizardEnd {
    kQuit,    // "Quit CVS tools?" answered Yes (Qt: done(Accepted); Win32: EndDialog(IDOK))
    kCancel,  // Escape on a page where nothing runs (Qt: reject(); Win32: EndDialog(IDCANCEL))
};

// What the text edit of the page on show holds, and the operation chosen, as the face reads them
// when the user presses "Next >>".
struct PageInput {
    int operation = 0;  // kOperation: the index the operation list shows
    std::string text;   // kOperation: the folder edit; kRoot: the new root's edit (bytes)
};

class WizardFace {
public:
    virtual ~WizardFace() = default;

    // Deletes the page on show with its controls and builds page with values; the focus goes to
    // its first control (the operation list; the new root, its text selected; the log).
    virtual void ShowPage(const PageValues& values) = 0;
    // Sets the buttons' enabled states, and shows or deletes "Stop". The focus that was on a
    // button that goes or is disabled stays on the page (the log, on a run's page).
    virtual void SetButtons(const ButtonStates& states) = 0;
    // Shows text below the operation list, as the chosen operation's description.
    virtual void ShowDescription(const std::string& text) = 0;
    // Replaces the text of the page's text edit (the folder edit), as "Browse" does.
    virtual void SetInputText(const std::string& text) = 0;

    // Asks text as a modal question with a question icon, Yes and No; true for Yes. The window
    // keeps painting, and work handed over with Post is run, while it is open.
    virtual bool Ask(const std::string& text, const std::string& caption) = 0;
    // Tells text as a modal error (error icon, one OK button).
    virtual void TellError(const std::string& text, const std::string& caption) = 0;
    // The folder picker, titled title, opened at start: the folder typed, a leading "~" made the
    // home folder; where start is no folder, the picker opens at the desktop folder when there
    // is one, else at home. The folder chosen, or nothing when the user cancelled.
    virtual std::optional<std::string> PickFolder(const std::string& title,
                                                  const std::string& start) = 0;

    // Appends whole lines of the log, each ended with "\r\n" (the summary's last line has no line
    // end), in the order the core hands them; one call may carry many lines.
    virtual void AppendLog(std::string_view lines) = 0;
    // A run has begun (true) or ended (false). A face may keep the keyboard on the page when
    // "Stop" goes; the log stays readable.
    virtual void RunChanged(bool running) = 0;
    // Ends the wizard: the window goes, and the program with it.
    virtual void Close(WizardEnd how) = 0;

    // Runs work on the face's thread, after what is already handed over, and never inside the
    // call to Post. Called from any thread (Qt: a queued call; Win32: PostMessage of a message
    // whose handler runs it). work must run even while a modal question is open.
    virtual void Post(std::function<void()> work) = 0;
};

}  // namespace zendra
