// Every control of the CVS configuration dialog can be named by a screen reader.
#include <QAccessible>
#include <QSettings>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cvs_config_dialog.h"
#include "test.h"

using namespace zendra::scc;

namespace zendra::test {
namespace {

// What a screen reader is told of widget: "name | description".
std::string spoken(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    if (face == nullptr) {
        return "<none>";
    }
    return face->text(QAccessible::Name).toStdString() + " | " +
           face->text(QAccessible::Description).toStdString();
}

TEST(ConfigDialogAccessibility, EveryControlHasANameAndADescriptionInTabOrder) {
    TempDir dir;
    // The settings file sits in a fresh temporary folder, so the dialog starts from no stored
    // values on every run.
    QSettings store(QString::fromStdString(dir / "settings.ini"), QSettings::IniFormat);
    CvsConfigDialog dialog(store);
    dialog.show();

    // The controls Tab reaches, in the order it reaches them.
    std::vector<std::string> heard;
    // The walk starts just after the dialog and ends when the chain wraps back to it, visiting
    // widgets in the order Tab moves through them.
    for (QWidget* control = dialog.nextInFocusChain(); control != &dialog;
         control = control->nextInFocusChain()) {
        // Only widgets that take Tab focus and would be visible in the dialog count; a widget with
        // a focus proxy hands its focus to that proxy, so only the proxy is counted.
        if ((control->focusPolicy() & Qt::TabFocus) && control->isVisibleTo(&dialog) &&
            control->focusProxy() == nullptr) {
            heard.push_back(spoken(control));
        }
    }

    // The list fixes both the wording and the Tab order, so moving a control or rewording a name
    // or description makes this fail.
    EXPECT_EQ(heard,
              (std::vector<std::string>{
                  "CVS program | Full path of the cvs executable",
                  "Browse | Choose the cvs program in a file picker",
                  std::string("Default CVSROOT | The repository address to use by default: ") +
                      "an absolute path or :method:[user@]host:/path; empty to use the one "
                      "recorded in each working copy",
                  std::string("Compression level | gzip level from 0 to 9 used for network ") +
                      "traffic (cvs -z); 0 turns it off",
                  std::string("Check out files read-only | New working files are not writable ") +
                      "until you run cvs edit",
                  "OK | Check the settings and store them",
                  "Cancel | Close the settings without storing them",
              }));
    // The dialog itself is checked on its own because the focus loop stops before reaching it.
    EXPECT_EQ(spoken(&dialog),
              "CVS Source Control Settings | Settings of the CVS source-control provider, for "
              "every project that uses it");
}

}  // namespace
}  // namespace zendra::test
