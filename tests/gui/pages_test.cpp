// The wizard's pages: what each is made of, the ids its controls take, and how pages are
// rebuilt at every step.
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "gui_support.h"
#include "log_view.h"
#include "wizard_pages.h"

namespace zendra::test {
namespace {

// The Operation page's description for the first operation, compared with the label's text after
// the Browse/Back round trip in the rebuild test.
const char kDescription0[] =
    "    This operation allows to change server bindings of working copy of files. The program "
    "will recursively scan and replace content of /cvs/root files containing CVSROOT. \n    "
    "Changing some parts of CVSROOT you can change username, protocol, server address and path.";
const char kDescription1[] =
    "    Deleting some unnecessary temporary files you can gain some space on you local file "
    "system. Such temporary files can appears during certain CVS operations like merge or "
    "updating.\n";

// How ExpectControl checks a row: every kind has its geometry checked, then its widget class and
// the state that kind must have.
enum class Kind { Combo, Label, Edit, ReadOnlyEdit, Button };

// One expected control: its id, kind, rectangle in dialog coordinates and, for labels and buttons,
// the text shown.
struct ControlRow {
    int id;
    Kind kind;
    QRect geometry;
    const char* text;  // labels and buttons
};

// A label's text as it is shown: the "&" that marks its mnemonic left out.
QString Shown(const QLabel* label) {
    QString text = label->text();
    // Removing the "&" at i shifts the next character into i, and the loop then steps past it, so
    // "&Browse" gives "Browse" and "a&&b" gives "a&b".
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&') text.remove(i, 1);  // of "&&", the second stays
    }
    return text;
}

// Checks one page control against its row of the page table.
void ExpectControl(CToolsDlg& dlg, const ControlRow& row) {
    // Every failure below is tagged with the control's id, since one table feeds many checks.
    SCOPED_TRACE("control " + std::to_string(row.id));
    QWidget* control = Ctl(dlg, row.id);
    // ASSERT stops this helper only, so a missing control does not dereference null below; the
    // caller goes on to its next row.
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->isVisible());
    // Page controls must use the dialog's pixel size and no bold, so the page matches the dialog's
    // font.
    EXPECT_EQ(control->font().pixelSize(), dlg.font().pixelSize());
    EXPECT_FALSE(control->font().bold());
    if (row.kind == Kind::Combo) {
        // The table's height includes the drop-down list; the field is as high as it needs.
        EXPECT_EQ(control->pos(), row.geometry.topLeft());
        EXPECT_EQ(control->width(), row.geometry.width());
    } else {
        EXPECT_EQ(control->geometry(), row.geometry);
    }
    switch (row.kind) {
        case Kind::Combo: {
            auto* combo = qobject_cast<QComboBox*>(control);
            ASSERT_NE(combo, nullptr);
            EXPECT_FALSE(combo->isEditable());
            break;
        }
        case Kind::Label: {
            auto* label = qobject_cast<QLabel*>(control);
            ASSERT_NE(label, nullptr);
            // Compared through Shown, so a mnemonic in the label does not change the expected
            // text.
            EXPECT_EQ(Shown(label), QString::fromUtf8(row.text));
            EXPECT_EQ(label->alignment(), Qt::AlignLeft | Qt::AlignTop);
            EXPECT_TRUE(label->wordWrap());
            break;
        }
        case Kind::Edit:
        case Kind::ReadOnlyEdit: {
            auto* edit = qobject_cast<QLineEdit*>(control);
            ASSERT_NE(edit, nullptr);
            // One case serves both edit kinds: only the read-only flag tells them apart.
            EXPECT_EQ(edit->isReadOnly(), row.kind == Kind::ReadOnlyEdit);
            break;
        }
        case Kind::Button: {
            auto* button = qobject_cast<QPushButton*>(control);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), QString::fromUtf8(row.text));
            // A page button must not become the default, so Enter is left to the dialog's own
            // buttons.
            EXPECT_FALSE(button->autoDefault());
            break;
        }
    }
}

// A working copy whose own Root file holds root.
std::string MakeWorkingCopy(const TempDir& tmp, const std::string& root) {
    // The folder is always tmp/wc, and WriteFile is relied on to create the CVS folder on the way.
    std::string wc = tmp / "wc";
    WriteFile(wc + "/CVS/Root", root);
    return wc;
}

// The object names of the widgets key (Tab or Shift+Tab) visits, from the one that has the focus
// until it is back there.
std::vector<QString> TabCycle(CToolsDlg& dlg, Qt::Key key = Qt::Key_Tab) {
    // Key clicks only move the focus within the active window, so the dialog is made active first.
    QApplication::setActiveWindow(&dlg);
    QWidget* start = QApplication::focusWidget();
    std::vector<QString> stops;
    // With no focused widget there is nothing to cycle from, and the result is empty.
    if (!start) return stops;
    // At most 20 stops, so a chain that never comes back to the start ends the loop instead of
    // hanging the test.
    for (int i = 0; i < 20; ++i) {
        QWidget* focus = QApplication::focusWidget();
        stops.push_back(focus->objectName());
        // Backtab is sent as Shift plus the key, as a user would type it.
        QTest::keyClick(focus, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        if (QApplication::focusWidget() == start) break;
    }
    return stops;
}

// Holds the page on show to its table (wizard_pages.h), its dynamic ids the last the dialog
// took: each control's class, rectangle, text, names and buddy, the page's list in the table's
// order, and Tab from each control that takes it to the next, then to the template's buttons.
// Stop is looked for while the run goes on (running).
void ExpectPageFollowsTable(CToolsDlg& dlg, std::span<const PageControl> table, bool running) {
    // Dynamic ids are taken in a row ending just below NextCtrlId, so the first is NextCtrlId
    // minus the dynamic count: with NextCtrlId 3003 and three dynamic entries they are 3000, 3001
    // and 3002, in table order.
    int id = dlg.NextCtrlId() - int(std::count_if(table.begin(), table.end(), [](const auto& c) {
                 return c.id == kDynamicId;
             }));
    std::vector<QWidget*> made(table.size(), nullptr);
    std::vector<std::pair<int, QWidget*>> listed;
    for (size_t i = 0; i < table.size(); ++i) {
        const PageControl& control = table[i];
        // Each dynamic entry takes the next id, so the table's order must be the order the dialog
        // gave them out.
        const int ctl = control.id == kDynamicId ? id++ : control.id;
        SCOPED_TRACE("control " + std::to_string(ctl));
        made[i] = Ctl(dlg, ctl);
        // Stop exists only while running; when it is expected absent, made stays null and the
        // control drops out of the list and Tab checks below.
        if (control.role == Role::kStopButton && !running) {
            EXPECT_EQ(made[i], nullptr);
            continue;
        }
        ASSERT_NE(made[i], nullptr);
        QWidget* widget = made[i];
        EXPECT_TRUE(widget->isVisible());
        EXPECT_EQ(widget->geometry(),
                  QRect(control.rect.x, control.rect.y, control.rect.width, control.rect.height));
        EXPECT_EQ(widget->accessibleName(), QString::fromUtf8(control.accessibleName));
        EXPECT_EQ(widget->accessibleDescription(),
                  QString::fromUtf8(control.accessibleDescription));
        // A null text in the table counts as empty.
        const QString text = QString::fromUtf8(control.text ? control.text : "");
        switch (control.kind) {
            case PageControl::Kind::kOperationList:
                EXPECT_NE(qobject_cast<QComboBox*>(widget), nullptr);
                break;
            case PageControl::Kind::kText: {
                auto* label = qobject_cast<QLabel*>(widget);
                ASSERT_NE(label, nullptr);
                // A description is the core's to fill.
                if (control.role != Role::kDescription) {
                    EXPECT_EQ(label->text(), text);
                }
                break;
            }
            case PageControl::Kind::kEdit:
            case PageControl::Kind::kReadOnlyEdit: {
                auto* edit = qobject_cast<QLineEdit*>(widget);
                ASSERT_NE(edit, nullptr);
                EXPECT_EQ(edit->isReadOnly(), control.kind == PageControl::Kind::kReadOnlyEdit);
                break;
            }
            case PageControl::Kind::kButton: {
                auto* button = qobject_cast<QPushButton*>(widget);
                ASSERT_NE(button, nullptr);
                EXPECT_EQ(button->text(), text);
                break;
            }
            case PageControl::Kind::kLogPane:
                EXPECT_NE(qobject_cast<LogView*>(widget), nullptr);
                break;
        }
        // Only controls with a positive list position belong to the page list; the pairs are
        // sorted so position 1 comes first.
        if (control.listPosition > 0) listed.emplace_back(control.listPosition, widget);
    }
    std::sort(listed.begin(), listed.end());
    std::vector<QWidget*> list;
    for (const auto& [position, widget] : listed)
        list.push_back(widget);
    // The dialog's list must hold exactly these widgets in that order, nothing more.
    EXPECT_EQ(dlg.PageControls(), list);
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].buddy == Role::kNone) continue;
        const PageControl* buddy = ControlOf(table, table[i].buddy);
        ASSERT_NE(buddy, nullptr);
        // The buddy's widget is found by its index in the table, taken from the pointer ControlOf
        // returned; made[i] is assumed to be a label.
        EXPECT_EQ(qobject_cast<QLabel*>(made[i])->buddy(), made[size_t(buddy - table.data())]);
    }
    std::vector<QWidget*> tab;
    for (size_t i = 0; i < table.size(); ++i) {
        const PageControl::Kind kind = table[i].kind;
        // Tab skips plain text and read-only edits, and made is null for a Stop that was not
        // built.
        if (made[i] && kind != PageControl::Kind::kText && kind != PageControl::Kind::kReadOnlyEdit)
            tab.push_back(made[i]);
    }
    // After the page's last stop, Tab must reach the Back button of the dialog.
    tab.push_back(Ctl(dlg, kIdBack));
    // The next control of the dialog that Tab stops at, past the parts of a control.
    auto nextTabStop = [&dlg](QWidget* from) {
        QWidget* next = from->nextInFocusChain();
        // Only direct children of the dialog that accept Tab count; if none is found the walk ends
        // back at from.
        while (next != from &&
               (next->parentWidget() != &dlg || !(next->focusPolicy() & Qt::TabFocus)))
            next = next->nextInFocusChain();
        return next;
    };
    for (size_t i = 1; i < tab.size(); ++i) {
        // Each pair of neighbours is checked, naming where the chain went wrong.
        EXPECT_EQ(nextTabStop(tab[i - 1]), tab[i])
            << "after " << tab[i - 1]->objectName().toStdString();
    }
}

using PageTest = GuiTest;

TEST_F(PageTest, FirstOperationPageIsBuiltAsTheTableSays) {
    const ControlRow rows[] = {
        {1004, Kind::Combo, {10, 100, 200, 50}, nullptr},
        {3000, Kind::Label, {10, 130, 400, 70}, kDescription0},
        {3001,
         Kind::Label,
         {10, 220, 400, 20},
         "Choose root folder managed by CVS for processing."},
        {3002, Kind::Edit, {10, 235, 400, 20}, nullptr},
        {1008, Kind::Button, {415, 235, 60, 20}, "Browse"},
    };
    for (const ControlRow& row : rows)
        ExpectControl(*dlg, row);

    // PageIds must follow the order the page lists its controls, the table order here.
    EXPECT_EQ(PageIds(*dlg), (std::vector<int>{1004, 3000, 3001, 3002, 1008}));
    EXPECT_EQ(OperationList(*dlg), Ctl(*dlg, 1004));
    EXPECT_EQ(Description(*dlg), Ctl(*dlg, 3000));
    EXPECT_EQ(InputEdit(*dlg), Ctl(*dlg, 3002));
    EXPECT_EQ(Named<QPushButton>(*dlg, "Browse"), Ctl(*dlg, 1008));
    // The three dynamic ids 3000 to 3002 are taken, so the next one to give out is 3003.
    EXPECT_EQ(dlg->NextCtrlId(), 3003);

    QComboBox* combo = OperationList(*dlg);
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "Change CVSROOT (server binding)");
    EXPECT_EQ(combo->itemText(1), "Clean unnecessary temporary files");
    EXPECT_EQ(combo->currentIndex(), Index(Operation::kChangeRoot));
    EXPECT_EQ(InputEdit(*dlg)->text(), "");

    EXPECT_EQ(dlg->Core().Title(), "Choose operation");
    EXPECT_EQ(ButtonStates(*dlg), "0 1 1");
    EXPECT_EQ(dlg->Core().CurrentStep(), Step::kChoose);
    EXPECT_EQ(dlg->Core().NextJob().operation, Operation::kChangeRoot);
    EXPECT_TRUE(dlg->Core().IsStopped());
}

TEST_F(PageTest, RootPageShowsTheRootTrimmedAndKeepsItAsRead) {
    // A leading space and trailing blanks ending in CR LF, to see what is trimmed and where.
    const std::string wc = MakeWorkingCopy(tmp, " :pserver:anna@host:/cvs \t\r\n");
    Start(wc, Operation::kChangeRoot);

    const ControlRow rows[] = {
        {3003, Kind::Label, {10, 105, 180, 20}, "Current CVSROOT: "},
        {3004, Kind::ReadOnlyEdit, {105, 100, 360, 20}, nullptr},
        {3005, Kind::Label, {10, 135, 180, 20}, "New CVSROOT: "},
        {3006, Kind::Edit, {105, 130, 360, 20}, nullptr},
    };
    for (const ControlRow& row : rows)
        ExpectControl(*dlg, row);
    // The list does not follow id order: the new-root edit 3006 comes before its label 3005.
    EXPECT_EQ(PageIds(*dlg), (std::vector<int>{3003, 3004, 3006, 3005}));
    EXPECT_EQ(InputEdit(*dlg), Ctl(*dlg, 3006));

    // Only the trailing blanks leave the shown text and the new root; the leading space stays.
    EXPECT_EQ(Ctl<QLineEdit>(*dlg, 3004)->text(), " :pserver:anna@host:/cvs");
    EXPECT_EQ(InputEdit(*dlg)->text(), " :pserver:anna@host:/cvs");
    // The job keeps the Root file's trailing tab and newline, with only the carriage return gone.
    EXPECT_EQ(dlg->Core().NextJob().currentRoot, " :pserver:anna@host:/cvs \t\n");
    EXPECT_EQ(dlg->Core().NextJob().newRoot, " :pserver:anna@host:/cvs");
    EXPECT_EQ(dlg->Core().Title(), "Change CVSROOT (server binding) (prepare)");
    EXPECT_EQ(ButtonStates(*dlg), "1 1 1");
    // Nothing of the Operation page is left.
    EXPECT_EQ(Ctl(*dlg, 1004), nullptr);
    EXPECT_EQ(Ctl(*dlg, 1008), nullptr);
}

TEST_F(PageTest, EveryRebuiltPageTakesNewIdsAndNothingOfAnEarlierPageSurvives) {
    // Ids keep counting up over rebuilds: Root page 3003 to 3006, Operation page 3007 to 3009, run
    // page 3010, Operation page again 3011 to 3013.
    const std::string wc = MakeWorkingCopy(tmp, "root\n");
    std::vector<QPointer<QWidget>> before;
    // QPointer turns null when its widget is destroyed, which expectGone relies on.
    auto snapshot = [&] { before.assign(dlg->PageControls().begin(), dlg->PageControls().end()); };
    auto expectGone = [&] {
        for (const QPointer<QWidget>& control : before)
            EXPECT_TRUE(control.isNull());
    };

    snapshot();
    // Trailing separators on the folder, trimmed once Next takes it.
    Start(wc + "//", Operation::kChangeRoot);
    expectGone();
    EXPECT_EQ(PageIds(*dlg), (std::vector<int>{3003, 3004, 3006, 3005}));

    snapshot();
    Ctl<QPushButton>(*dlg, kIdBack)->click();
    expectGone();
    EXPECT_EQ(PageIds(*dlg), (std::vector<int>{1004, 3007, 3008, 3009, 1008}));
    // The page shows what was taken: the folder without its trailing separators.
    EXPECT_EQ(InputEdit(*dlg)->text(), Text(wc));
    EXPECT_EQ(OperationList(*dlg)->currentIndex(), Index(Operation::kChangeRoot));

    snapshot();
    Start(wc, Operation::kCleanTemporaries);
    expectGone();
    EXPECT_EQ(PageIds(*dlg), (std::vector<int>{3010}));

    snapshot();
    Ctl<QPushButton>(*dlg, kIdBack)->click();
    expectGone();
    EXPECT_EQ(PageIds(*dlg), (std::vector<int>{1004, 3011, 3012, 3013, 1008}));
    // The operation chosen last, with its description.
    EXPECT_EQ(OperationList(*dlg)->currentIndex(), Index(Operation::kCleanTemporaries));
    EXPECT_EQ(Description(*dlg)->text(), kDescription1);
}

TEST_F(PageTest, RunPageKeepsItsLogAfterTheRunAndEachRunGetsANewOne) {
    MakeDirs(tmp / "tree");
    Start(tmp / "tree", Operation::kCleanTemporaries);

    // The run page holds only its log, and Start returns only once the run has ended.
    ASSERT_EQ(PageIds(*dlg), (std::vector<int>{3003}));
    auto* log = Ctl<LogView>(*dlg, 3003);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log, Log(*dlg));
    EXPECT_EQ(log->geometry(), QRect(0, 79, 480, 200));
    EXPECT_EQ(log->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(log->font().pixelSize(), dlg->font().pixelSize());
    // Stop is gone once the run is over.
    EXPECT_EQ(Ctl(*dlg, kIdStop), nullptr);
    const std::string first(log->text());
    // rfind at position 0 checks that the log starts with this header.
    EXPECT_EQ(first.rfind("Starting deleting of temporary files:\r\n\r\n", 0), 0u);

    Ctl<QPushButton>(*dlg, kIdBack)->click();
    Ctl<QPushButton>(*dlg, kIdNext)->click();
    // Back builds the Operation page with 3004 to 3006, so the second run's log is 3007; on the
    // unchanged tree its text equals the first run's.
    ASSERT_EQ(PageIds(*dlg), (std::vector<int>{3007}));
    EXPECT_EQ(Log(*dlg)->text(), first);
}

TEST_F(PageTest, StopButtonStandsInTheBottomRowOnlyWhileTheRunGoesOn) {
    MakeDirs(tmp / "tree/sub");
    QRect geometry;
    bool inList = true;
    // onPump is called while the run goes on; call 1 is the first time, when Stop has to be on the
    // page.
    dlg->onPump = [&](int call) {
        if (call != 1) return;
        if (auto* stop = Ctl<QPushButton>(*dlg, kIdStop)) {
            geometry = stop->geometry();
            EXPECT_EQ(stop, Named<QPushButton>(*dlg, "Stop"));
            EXPECT_EQ(stop->text(), "Stop");
            EXPECT_TRUE(stop->isVisible());
            EXPECT_FALSE(stop->autoDefault());
            inList = std::find(dlg->PageControls().begin(), dlg->PageControls().end(), stop) !=
                     dlg->PageControls().end();
        }
    };
    Start(tmp / "tree", Operation::kCleanTemporaries);
    // geometry stays empty if Stop never appeared at the first pump, so this also proves it was
    // there.
    EXPECT_EQ(geometry, QRect(10, 291, 70, 23));
    // Stop stands on the page but outside the page list.
    EXPECT_FALSE(inList);
    EXPECT_EQ(Ctl(*dlg, kIdStop), nullptr);
}

TEST_F(PageTest, TabVisitsEveryControlThatTakesInputInTheOrderTheyStandThenTheButtons) {
    using Cycle = std::vector<QString>;
    // Each page opens with the focus in its first control. "<< Back" is disabled here.
    EXPECT_EQ(TabCycle(*dlg), (Cycle{"ctl1004", "ctl3002", "ctl1008", "ctl1007", "ctl1002"}));
    // Backtab goes round the same stops in reverse from the same starting control.
    EXPECT_EQ(TabCycle(*dlg, Qt::Key_Backtab),
              (Cycle{"ctl1004", "ctl1002", "ctl1007", "ctl1008", "ctl3002"}));

    // The read-only current root takes the focus only when clicked.
    Start(MakeWorkingCopy(tmp, "/root\n"), Operation::kChangeRoot);
    EXPECT_EQ(TabCycle(*dlg), (Cycle{"ctl3006", "ctl1006", "ctl1007", "ctl1002"}));
    // Click focus only, which keeps the read-only edit out of the Tab cycle above.
    EXPECT_EQ(Ctl(*dlg, 3004)->focusPolicy(), Qt::ClickFocus);

    // While the run goes on, the log and Stop; after it, the log and the buttons it leaves on.
    Cycle running;
    dlg->onPump = [&](int call) {
        // Taken at the first pump, while Stop is still on the page.
        if (call == 1) running = TabCycle(*dlg);
    };
    Ctl<QPushButton>(*dlg, kIdNext)->click();
    EXPECT_EQ(running, (Cycle{"ctl3007", "ctl1009"}));
    EXPECT_EQ(TabCycle(*dlg), (Cycle{"ctl3007", "ctl1006", "ctl1002"}));
}

TEST_F(PageTest, EveryTextFitsItsFixedRectangle) {
    // Labels, wrapped as they are shown, within their height.
    auto expectFits = [](QLabel* label) {
        SCOPED_TRACE(label->text().toStdString());
        // heightForWidth gives the wrapped text's height at the label's own width.
        EXPECT_LE(label->heightForWidth(label->width()), label->height());
    };
    expectFits(Description(*dlg));
    expectFits(Ctl<QLabel>(*dlg, 3001));
    OperationList(*dlg)->setCurrentIndex(Index(Operation::kCleanTemporaries));
    // Choosing in the list alone does not change the description; the close-up call lets the core
    // fill in the second one.
    dlg->Core().OnOperationCloseUp(OperationList(*dlg)->currentIndex());
    expectFits(Description(*dlg));

    // The operation names within the list's field, and the field as high as its text needs.
    QComboBox* combo = OperationList(*dlg);
    EXPECT_LE(combo->sizeHint().height(), combo->height());
    QStyleOptionComboBox option;
    option.initFrom(combo);
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                       QStyle::SC_ComboBoxEditField, combo);
    const QFontMetrics comboFont(combo->font());
    for (int i = 0; i < combo->count(); ++i)
        EXPECT_LE(comboFont.horizontalAdvance(combo->itemText(i)), field.width() - 1);
    const QFontMetrics buttonFont(Ctl<QPushButton>(*dlg, kIdBrowse)->font());
    EXPECT_LE(buttonFont.horizontalAdvance(Ctl<QPushButton>(*dlg, kIdBrowse)->text()),
              Ctl<QPushButton>(*dlg, kIdBrowse)->width() - 8);
    EXPECT_LE(buttonFont.height(), Ctl<QPushButton>(*dlg, kIdBrowse)->height() - 4);

    // On the Root page the edits overlap the right part of the labels: the text must end
    // before the edit begins.
    Start(MakeWorkingCopy(tmp, "root\n"), Operation::kChangeRoot);
    for (int id : {3003, 3005}) {
        QLabel* label = Ctl<QLabel>(*dlg, id);
        SCOPED_TRACE(label->text().toStdString());
        const QFontMetrics metrics(label->font());
        // The edits start at x 105, so the trimmed label text must end at 103 or before.
        EXPECT_LE(label->x() + metrics.horizontalAdvance(Shown(label).trimmed()), 105 - 2);
        EXPECT_LE(metrics.height(), label->height());
    }

    // The longest title stays clear of the picture's cell (x 6 to 95).
    const QFontMetrics titleFont(dlg->TitleFont());
    // 480 minus 10 minus 96 leaves 374 pixels for the title text, trailing space included.
    EXPECT_LE(titleFont.horizontalAdvance("Change CVSROOT (server binding) (Final operation) "),
              480 - 10 - 96);
    EXPECT_LE(titleFont.height(), 80 - 2);
    EXPECT_TRUE(dlg->TitleFont().bold());
}

TEST_F(PageTest, EveryPageFollowsItsTable) {
    {
        SCOPED_TRACE("Operation page");
        ExpectPageFollowsTable(*dlg, kOperationPage, false);
    }
    Start(MakeWorkingCopy(tmp, "/root\n"), Operation::kChangeRoot);
    {
        SCOPED_TRACE("Root page");
        ExpectPageFollowsTable(*dlg, kRootPage, false);
    }
    Ctl<QPushButton>(*dlg, kIdBack)->click();
    MakeDirs(tmp / "tree/sub");
    bool checked = false;
    // The running case is checked at the first pump; checked proves the hook ran at all.
    dlg->onPump = [&](int call) {
        if (call != 1) return;
        SCOPED_TRACE("Run page, running");
        // With Stop expected, so it must be built, in place and next in Tab after the log.
        ExpectPageFollowsTable(*dlg, kRunPage, true);
        checked = true;
    };
    Start(tmp / "tree", Operation::kCleanTemporaries);
    EXPECT_TRUE(checked);
    SCOPED_TRACE("Run page, after the run");
    ExpectPageFollowsTable(*dlg, kRunPage, false);
}

TEST_F(PageTest, ADialogThatNeverGotAWindowHasNoPageAndGoesWithoutHarm) {
    // Never created, so it must have no page and take no ids.
    auto never = std::make_unique<CToolsDlg>(nullptr, &disk);
    EXPECT_TRUE(never->PageControls().empty());
    // No page yet, so the dynamic ids still start at 3000.
    EXPECT_EQ(never->NextCtrlId(), 3000);
    EXPECT_EQ(Ctl(*never, kIdNext), nullptr);
    never.reset();
    // The dialog on show keeps its page.
    EXPECT_EQ(dlg->PageControls().size(), 5u);
    EXPECT_EQ(dlg->NextCtrlId(), 3003);
}

}  // namespace
}  // namespace zendra::test
