// What the wizard's GUI tests share: a dialog whose event pump the test can hook, a disk whose
// listings come sorted (so logs can be compared byte for byte) and that fails on demand, and
// finders for controls by their id.
#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "log_view.h"
#include "test.h"
#include "tools_dlg.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;

// A step as a failed assertion names it.
void PrintTo(zendra::WizardCore::Step step, std::ostream* os);
namespace zendra {
void PrintTo(Operation operation, std::ostream* os);
}

namespace zendra::test {

// The system's file system with folder entries in byte order and failures on demand.
using SortedDisk = TestDisk;

// The wizard dialog whose runs end within the click that starts them: the events are handled
// meanwhile, and the walk waits at every turn it gives (the core's onTurn) for onPump, called
// with the number of the turn once the log told so far is on show.
class HookedDlg : public CToolsDlg {
public:
    explicit HookedDlg(Disk* disk);

    std::function<void(int)> onPump;
    int pumps = 0;

    void RunChanged(bool running) override;
};

// Sets an environment variable for the life of the object; a null value unsets it.
class EnvVar {
public:
    EnvVar(const char* name, const char* value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        if (value) {
            qputenv(name, value);
        } else {
            qunsetenv(name);
        }
    }
    EnvVar(const char* name, const std::string& value) : EnvVar(name, value.c_str()) {}
    ~EnvVar() {
        if (m_wasSet) {
            qputenv(m_name, m_old);
        } else {
            qunsetenv(m_name);
        }
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    const char* m_name;
    bool m_wasSet;
    QByteArray m_old;
};

// The control of that id ("ctl<id>" as object name), or null.
template <typename T = QWidget>
T* Ctl(QWidget& dlg, int id) {
    return dlg.findChild<T*>(QStringLiteral("ctl%1").arg(id), Qt::FindDirectChildrenOnly);
}

// The control of the page on show that a screen reader calls name and that is a T, or null when
// there is not exactly one.
template <typename T = QWidget>
T* Named(QWidget& dlg, const char* name) {
    T* found = nullptr;
    for (T* control : dlg.findChildren<T*>(Qt::FindDirectChildrenOnly)) {
        if (control->accessibleName() != QString::fromUtf8(name)) continue;
        if (found) return nullptr;
        found = control;
    }
    return found;
}

// The index of an operation in the operation list.
inline int Index(Operation operation) {
    return static_cast<int>(operation);
}

// The controls the steps use, found as a user or a screen reader finds them; null when the page
// on show has none.
QComboBox* OperationList(QWidget& dlg);
QLabel* Description(QWidget& dlg);
// The edit that takes what is typed: the folder on the Operation page, the new root on the Root
// page.
QLineEdit* InputEdit(QWidget& dlg);
LogView* Log(QWidget& dlg);
// The window menu the header band offers (Minimize, Close, About), or null.
QMenu* WindowMenu(QWidget& dlg);

// The ids of the page's controls in list order.
std::vector<int> PageIds(const CToolsDlg& dlg);

// The three template buttons' enabled states, "<< Back", "Next >>", "Exit", as "1 0 1".
std::string ButtonStates(CToolsDlg& dlg);

QString Text(const std::string& bytes);

// That exactly one message box was shown: text, caption "error", the error icon and OK. Fatal to
// the test when there was not exactly one (wrap the call in ASSERT_NO_FATAL_FAILURE).
void ExpectOneErrorBox(const QString& text);

// Types a key as the keyboard does: the press goes to the widget that has the focus, the release
// to the one that has it once the press is handled.
void PressKey(Qt::Key key);

// A dialog on a sorted disk, built and shown; every test starts from a fresh one and from an
// empty record of message boxes.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Types a folder into the Operation page, picks the operation and presses "Next >>".
    void Start(const std::string& folder, zendra::Operation operation);

    TempDir tmp;
    SortedDisk disk;
    std::unique_ptr<HookedDlg> dlg;
};

using Step = WizardCore::Step;

}  // namespace zendra::test
