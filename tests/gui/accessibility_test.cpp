// Every control of every page can be named by a screen reader.
#include <QAccessible>
#include <QPushButton>

#include "gui_support.h"
#include "log_view.h"

namespace zendra::test {
namespace {

// What a screen reader is told of widget: "name | description".
std::string Spoken(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    if (!face) return "<none>";
    return face->text(QAccessible::Name).toStdString() + " | " +
           face->text(QAccessible::Description).toStdString();
}

using AccessibilityTest = GuiTest;

// Collects what a screen reader hears, in order, across the choose page, the prepare page and the
// run. It then compares the whole sequence at once, so an added, dropped or reordered control also
// fails.
TEST_F(AccessibilityTest, EveryControlOfEveryPageHasANameAndTheButtonsADescription) {
    const std::string w = tmp / "wc";
    // The folder gets a CVS/Root file, which the change-root operation can read on the next page.
    WriteFile(w + "/CVS/Root", "/old\n");
    std::vector<std::string> heard;
    // PageControls is queried anew on each call, so each listen reports only the page shown at
    // that moment.
    auto listen = [&] {
        for (QWidget* control : dlg->PageControls())
            heard.push_back(Spoken(control));
    };

    for (int id : {kIdBack, kIdNext, kIdExit})
        heard.push_back(Spoken(Ctl(*dlg, id)));
    listen();
    Start(w, Operation::kChangeRoot);
    listen();
    // The hook fires on each pump turn during the run. Only turn 1 is recorded, so Stop is heard
    // exactly once, while it is live.
    dlg->onPump = [&](int call) {
        if (call == 1) heard.push_back(Spoken(Ctl<QPushButton>(*dlg, kIdStop)));
    };
    // The second Next starts the run. The listen after it hears only the Log, as the expected list
    // shows.
    Ctl<QPushButton>(*dlg, kIdNext)->click();
    listen();

    EXPECT_EQ(heard,
              (std::vector<std::string>{
                  "Back | Go back to the previous step",
                  "Next | Check this step and go on to the next one",
                  "Exit | Quit the wizard",
                  // A list is named by its value here; its description says what it is for.
                  std::string("Change CVSROOT (server binding) | ") +
                      "The maintenance operation to run on the working copy",
                  "Operation description | What the chosen operation does",
                  "Choose root folder managed by CVS for processing. | ",
                  "Root folder | The top folder of the CVS working copy to process",
                  "Browse | Choose the root folder in a folder picker",
                  "Current CVSROOT | ",
                  "Current CVSROOT | The repository address that the working copy records now",
                  "New CVSROOT | The repository address to record in its place",
                  "New CVSROOT | ",
                  "Stop | Stop the running operation",
                  std::string("Log | What the operation does: a line for each folder examined ") +
                      "and each file acted on",
              }));
    // The dialog window itself must also carry a name and a description.
    EXPECT_EQ(Spoken(dlg.get()),
              "ZendraDUZozova | CVS working-copy tools: change the CVSROOT of a working copy, or "
              "clean it of temporary files");
}

}  // namespace
}  // namespace zendra::test
