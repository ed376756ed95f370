// The log pane: the text as shown, selection and clipboard, following the end, painting and
// memory, driven through the public API and simulated input. Its text alone is tested in
// log_text_test.cpp.
#include "log_view.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "sample_lines.h"

namespace zendra {
namespace {

// What a select-all of `bytes` copies: the shown text, without any "\r".
QString shownText(std::string_view bytes) {
    // fromUtf8 turns each invalid byte into U+FFFD, as the view does; removing every "\r" matches
    // a select-all, which drops the "\r" of "\r\n" and lone ones alike, e.g. "a\r\nb" gives
    // "a\nb".
    QString s = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    s.remove(QLatin1Char('\r'));
    return s;
}

// A log pane the size the dialog gives it, shown on the offscreen platform.
class ShownLog : public ::testing::Test {
protected:
    // A fixed monospace font and a 480 by 200 size keep columns and page steps independent of the
    // machine's default font; processEvents lets showing and layout finish before any geometry is
    // measured.
    void SetUp() override {
        QFont mono(QStringLiteral("DejaVu Sans Mono"));
        mono.setStyleHint(QFont::Monospace);
        mono.setPointSize(9);
        view.setFont(mono);
        view.resize(480, 200);
        view.show();
        QCoreApplication::processEvents();
    }

    // Aims one pixel right of the character's left edge at its vertical centre, so a press lands
    // inside that column instead of on its border with the previous one.
    QPoint pointAt(size_t line, size_t column) const {
        const QRect r = view.characterRect(line, column);
        return QPoint(r.left() + 1, r.center().y());
    }
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(view.viewport(), to);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, to);
    }
    // Appends and lets the view catch up, as it does at the next turn of the event loop.
    void appendLines(size_t count) {
        for (size_t i = 0; i < count; ++i) {
            view.appendText(logLine(i));
        }
        QCoreApplication::processEvents();
    }
    QScrollBar* vbar() const { return view.verticalScrollBar(); }

    LogView view;
};

// --- Storage ---------------------------------------------------------------------------------

TEST(LogViewText, KeepsBytesExactlyAcrossArbitraryChunks) {
    // Each round mixes CRLF, a lone LF, invalid bytes, a cut-off UTF-8 lead byte and a lone CR, so
    // chunk borders fall inside every kind of sequence.
    std::string reference;
    for (size_t i = 0; i < 300; ++i) {
        reference += logLine(i);
        reference += "lone newline\n";
        reference += "bad \xff\xfe utf-8 \xc3(\r\n";
        reference += "caf\xc3\xa9 \xe2\x82\xac lone\rcr\r\n";
    }
    // A fixed seed gives chunk sizes from 1 to 17 that are the same on every run, so a failing
    // split can be repeated.
    std::mt19937 random(12345);
    std::uniform_int_distribution<size_t> chunk(1, 17);
    LogView view;
    for (size_t at = 0; at < reference.size();) {
        const size_t n = std::min(chunk(random), reference.size() - at);
        view.appendText(std::string_view(reference).substr(at, n));
        at += n;
    }
    EXPECT_EQ(view.text(), reference);
    // lineCount includes the open line after the last newline, hence one more than the newlines.
    EXPECT_EQ(view.lineCount(), newlines(reference) + 1);
    view.selectAll();
    EXPECT_EQ(view.selectedText(), shownText(reference));
}

TEST(LogViewText, ShowsLineEndsTabsAndInvalidBytesAsDecided) {
    struct Case {
        std::string bytes;
        QString shown;
    };
    // Tabs stay tabs in the copied text, a lone "\r" disappears, and 0xff becomes U+FFFD.
    const std::vector<Case> cases = {
        {"a\r\nb\r\n", QStringLiteral("a\nb\n")},
        {"a\nb", QStringLiteral("a\nb")},
        {"lone\rcr\n", QStringLiteral("lonecr\n")},
        {"\tDeleted:\t/p", QStringLiteral("\tDeleted:\t/p")},
        {"x\xffy", QStringLiteral("x\uFFFDy")},
        {"caf\xc3\xa9", QStringLiteral("caf\u00e9")},
    };
    for (const Case& c : cases) {
        LogView view;
        view.appendText(c.bytes);
        view.selectAll();
        EXPECT_EQ(view.selectedText(), c.shown) << c.bytes;
    }
}

// --- Selection and clipboard -----------------------------------------------------------------

TEST_F(ShownLog, SelectAllAndClearSelection) {
    EXPECT_FALSE(view.hasSelection());
    view.selectAll();
    EXPECT_FALSE(view.hasSelection()) << "nothing to select in an empty log";

    appendLines(50);
    view.selectAll();
    EXPECT_TRUE(view.hasSelection());
    EXPECT_EQ(view.selectedText(), shownText(view.text()));
    view.clearSelection();
    EXPECT_FALSE(view.hasSelection());
    EXPECT_TRUE(view.selectedText().isEmpty());
}

TEST_F(ShownLog, MouseDragSelectsByCharacterAndShiftClickExtends) {
    view.appendText("alpha\r\nbravo\r\ncharlie\r\n");
    drag(pointAt(0, 2), pointAt(2, 3));
    EXPECT_EQ(view.selectedText(), QStringLiteral("pha\nbravo\ncha"));

    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, pointAt(1, 1));
    EXPECT_EQ(view.selectedText(), QStringLiteral("pha\nb"));

    // Backwards, within one line.
    drag(pointAt(2, 6), pointAt(2, 1));
    EXPECT_EQ(view.selectedText(), QStringLiteral("harli"));

    // A plain click drops the selection.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(1, 2));
    EXPECT_FALSE(view.hasSelection());
}

TEST_F(ShownLog, MouseSelectsAcrossTabsAndPastLineEnds) {
    view.appendText("\tDeleted:\t/home/u/wc/.#x.c.1.2\r\nnext\r\n");
    // Character 1 is "D" and character 9 is the second tab, which spans columns 16 to 24; the
    // selection ends at the tab or after it depending on which quarter of its width is hit.
    drag(pointAt(0, 1), pointAt(0, 10));
    EXPECT_EQ(view.selectedText(), QStringLiteral("Deleted:\t"));
    // A tab is wide: its left half is before it, its right half after it.
    const QRect tab = view.characterRect(0, 9);
    drag(pointAt(0, 1), QPoint(tab.left() + tab.width() / 4, tab.center().y()));
    EXPECT_EQ(view.selectedText(), QStringLiteral("Deleted:"));
    drag(pointAt(0, 1), QPoint(tab.right() - tab.width() / 4, tab.center().y()));
    EXPECT_EQ(view.selectedText(), QStringLiteral("Deleted:\t"));

    // Past the end of a line selects to its end.
    const QRect lineEnd = view.characterRect(1, 4);
    drag(pointAt(0, 10), QPoint(lineEnd.right() + 100, lineEnd.center().y()));
    EXPECT_EQ(view.selectedText(), QStringLiteral("/home/u/wc/.#x.c.1.2\nnext"));
}

TEST_F(ShownLog, DoubleClickSelectsThePathUnderTheMouse) {
    view.appendText("Examining folder:\t/home/u/wc/src\r\n");
    // "Examining folder:" is 17 characters and the tab is character 17, so character 22 lies
    // inside the path; the selected word runs over the slashes to the line end.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(0, 22));
    EXPECT_EQ(view.selectedText(), QStringLiteral("/home/u/wc/src"));
}

TEST_F(ShownLog, CtrlAAndCtrlCCopyLinesJoinedWithNewline) {
    // Nothing is selected yet, so Ctrl+C must leave "before" on the clipboard.
    view.appendText("one\r\ntwo\nthree \xff\r\n");
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"))
        << "copying nothing leaves the clipboard alone";

    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    // Both CRLF and LF copy as "\n", 0xff copies as U+FFFD, and the empty open last line adds the
    // trailing newline.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("one\ntwo\nthree \uFFFD\n"));

    drag(pointAt(1, 1), pointAt(2, 2));
    view.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("wo\nth"));
}

TEST_F(ShownLog, ShiftWithTheArrowsAndPagesSelectsWholeLines) {
    view.appendText("one\r\ntwo\nthree");
    // Shift+Down with no selection selects the first whole line with its newline; the third
    // further step would pass the last line, so the selection ends at the end of "three".
    QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(view.selectedText(), QStringLiteral("one\n"));
    QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Down, Qt::ShiftModifier);  // past the last line: stays
    EXPECT_EQ(view.selectedText(), QStringLiteral("one\ntwo\nthree"));
    QTest::keyClick(&view, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("one\ntwo\n"));
    QTest::keyClick(&view, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_FALSE(view.hasSelection());

    // From a line clicked, a page at a time, the view following the moving end.
    view.clearSelection();
    // The 1000 lines are appended after "three", so the same three first lines stay on top for the
    // page selection.
    appendLines(1000);
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    // Read after the lines are in, so pageStep counts the lines in sight.
    const auto page = static_cast<size_t>(vbar()->pageStep());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, pointAt(1, 0));
    QTest::keyClick(&view, Qt::Key_PageDown, Qt::ShiftModifier);
    QTest::keyClick(&view, Qt::Key_PageDown, Qt::ShiftModifier);
    const QString selected = view.selectedText();
    EXPECT_EQ(static_cast<size_t>(selected.count(QLatin1Char('\n'))), 2 * page)
        << selected.left(200).toStdString();
    EXPECT_TRUE(selected.endsWith(QLatin1Char('\n')));
    EXPECT_GT(vbar()->value(), 0);
    EXPECT_LE(static_cast<size_t>(vbar()->value()), 1 + 2 * page);
    EXPECT_GT(static_cast<size_t>(vbar()->value() + vbar()->pageStep()), 1 + 2 * page);
}

TEST_F(ShownLog, ContextMenuOffersCopyAndSelectAll) {
    view.appendText("first\r\nsecond\r\n");
    // Runs inside the menu's event loop: records the actions, triggers one, closes the menu.
    auto runMenu = [&](const QString& choose) {
        QStringList seen;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction* action : menu->actions()) {
                if (action->isSeparator()) {
                    continue;
                }
                seen << action->text() + (action->isEnabled() ? "" : " (disabled)");
                if (action->text() == choose) {
                    action->trigger();
                }
            }
            menu->close();
        });
        const QPoint at = pointAt(0, 1);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view.viewport()->mapToGlobal(at));
        QApplication::sendEvent(view.viewport(), &event);
        return seen;
    };

    // With nothing selected Copy is listed as disabled; choosing Select All then selects both
    // lines.
    EXPECT_EQ(runMenu(QStringLiteral("Select &All")),
              QStringList({QStringLiteral("&Copy (disabled)"), QStringLiteral("Select &All")}));
    EXPECT_EQ(view.selectedText(), QStringLiteral("first\nsecond\n"));

    // Clearing first shows that the text came from the Copy action itself.
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(runMenu(QStringLiteral("&Copy")),
              QStringList({QStringLiteral("&Copy"), QStringLiteral("Select &All")}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("first\nsecond\n"));
}

TEST_F(ShownLog, AppendingKeepsTheSelectionAndStillAddsAtTheEnd) {
    view.appendText("alpha\r\nbravo\r\nchar");
    drag(pointAt(0, 1), pointAt(2, 2));
    const QString selected = view.selectedText();
    ASSERT_EQ(selected, QStringLiteral("lpha\nbravo\nch"));

    // A click somewhere does not decide where text goes either.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, pointAt(1, 3));
    const QString extended = view.selectedText();
    view.appendText("lie\r\n");
    appendLines(1000);

    EXPECT_EQ(view.selectedText(), extended);
    EXPECT_EQ(view.text().substr(0, 23), "alpha\r\nbravo\r\ncharlie\r\n");
    // Three lines ended by "\r\n", 1000 more appended lines, and the empty open line after them
    // make 1004.
    EXPECT_EQ(view.lineCount(), 1004u);

    // A selection ending inside the open last line stays put as that line grows.
    view.selectAll();
    const QString all = view.selectedText();
    view.appendText("tail");
    EXPECT_EQ(view.selectedText(), all);
}

// --- Keyboard and scrolling ------------------------------------------------------------------

TEST_F(ShownLog, KeysNeverChangeTheText) {
    appendLines(100);
    const std::string before(view.text());
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    view.selectAll();
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    // Typing, deleting, cutting, pasting and undoing keys; afterwards the text must be byte for
    // byte the same and the select-all still in place.
    const std::vector<Key> keys = {
        {Qt::Key_X, Qt::NoModifier},         {Qt::Key_Return, Qt::NoModifier},
        {Qt::Key_Backspace, Qt::NoModifier}, {Qt::Key_Delete, Qt::NoModifier},
        {Qt::Key_V, Qt::ControlModifier},    {Qt::Key_X, Qt::ControlModifier},
        {Qt::Key_Z, Qt::ControlModifier},    {Qt::Key_Insert, Qt::ShiftModifier},
        {Qt::Key_Tab, Qt::NoModifier},       {Qt::Key_Space, Qt::NoModifier},
    };
    for (const Key& k : keys) {
        QTest::keyClick(&view, k.key, k.modifiers);
    }
    QTest::keyClicks(&view, QStringLiteral("typed text"));
    EXPECT_EQ(view.text(), before);
    EXPECT_TRUE(view.hasSelection());
}

TEST_F(ShownLog, ScrollKeysMoveTheView) {
    appendLines(1000);
    const int page = vbar()->pageStep();
    ASSERT_GT(page, 1);
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int expected;
    };
    const int max = vbar()->maximum();
    // Steps run in order and each expects the position left by the one before: Down from 0 gives
    // 1, PageDown gives 1 + page, Up gives page, PageUp gives 0, and Up at 0 or Down at max stays
    // put.
    const std::vector<Step> steps = {
        {Qt::Key_Home, Qt::ControlModifier, 0},
        {Qt::Key_Down, Qt::NoModifier, 1},
        {Qt::Key_PageDown, Qt::NoModifier, 1 + page},
        {Qt::Key_Up, Qt::NoModifier, page},
        {Qt::Key_PageUp, Qt::NoModifier, 0},
        {Qt::Key_Up, Qt::NoModifier, 0},
        {Qt::Key_End, Qt::ControlModifier, max},
        {Qt::Key_Down, Qt::NoModifier, max},
        {Qt::Key_Home, Qt::NoModifier, 0},
        {Qt::Key_End, Qt::NoModifier, max},
    };
    for (const Step& s : steps) {
        QTest::keyClick(&view, s.key, s.modifiers);
        EXPECT_EQ(vbar()->value(), s.expected) << QTest::toString(s.key);
    }
}

TEST_F(ShownLog, FollowsTheEndWhileShowingIt) {
    EXPECT_TRUE(view.followsEnd());
    appendLines(10000);
    // Over 9000 shows that the bar counts in lines, so the value at its maximum means the last
    // page is shown.
    EXPECT_GT(vbar()->maximum(), 9000);
    EXPECT_EQ(vbar()->value(), vbar()->maximum());
    EXPECT_TRUE(view.followsEnd());
    // The last line is in sight.
    EXPECT_LE(view.characterRect(view.lineCount() - 1, 0).bottom(), view.viewport()->height());
}

TEST_F(ShownLog, StaysWhereTheUserScrolledUntilBackAtTheEnd) {
    appendLines(100);
    // Scrolling away from the end turns following off, and later appends leave the position alone,
    // both at 0 and at 40.
    vbar()->setValue(0);
    EXPECT_FALSE(view.followsEnd());
    appendLines(10000);
    EXPECT_EQ(vbar()->value(), 0);
    EXPECT_FALSE(view.followsEnd());

    vbar()->setValue(40);
    appendLines(10);
    EXPECT_EQ(vbar()->value(), 40);

    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(view.followsEnd());
    appendLines(500);
    EXPECT_EQ(vbar()->value(), vbar()->maximum());
    // The maximum plus one page equals the line count, so at the maximum the last page ends on the
    // last line.
    EXPECT_EQ(static_cast<size_t>(vbar()->maximum() + vbar()->pageStep()), view.lineCount());
}

TEST_F(ShownLog, KeepsFollowingWhenAWideLineBringsTheHorizontalBar) {
    appendLines(100);
    ASSERT_TRUE(view.followsEnd());
    // A 2000-character line brings the horizontal bar, which takes height from the viewport;
    // following must still hold then and after shrinking the view to 120 pixels.
    view.appendText(std::string(2000, 'w') + "\r\n");
    // One turn brings the view up to date, the next shows the bar that its new range asks for.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.horizontalScrollBar()->isVisible());
    EXPECT_TRUE(view.followsEnd());
    view.resize(480, 120);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.followsEnd());
}

TEST_F(ShownLog, ClickFocusOnly) {
    EXPECT_EQ(view.focusPolicy(), Qt::ClickFocus);
}

// --- Layout and painting ---------------------------------------------------------------------

TEST_F(ShownLog, TabsLineUpInColumns) {
    view.appendText("\tDeleted:\t/a\r\n\tRemoved:\t/b\r\nExamining folder:\t/c\r\n\tx\t/d\r\n");
    const qreal space = QFontMetricsF(view.font()).horizontalAdvance(QLatin1Char(' '));
    const int origin = view.characterRect(0, 0).left();
    struct Case {
        size_t line, column;
        int stop;  // in tab stops of 8 spaces
    };
    const std::vector<Case> cases = {
        {0, 1, 1}, {0, 10, 3}, {1, 10, 3}, {2, 18, 3}, {3, 1, 1}, {3, 3, 2},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(view.characterRect(c.line, c.column).left() - origin, c.stop * 8 * space, 1.5)
            << "line " << c.line << " column " << c.column;
    }
}

// Compares RGB only, ignoring alpha, and counts pixels of exactly that colour.
int countPixels(const QImage& image, QColor color) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += image.pixelColor(x, y).rgb() == color.rgb();
        }
    }
    return count;
}

TEST_F(ShownLog, PaintsTheSelectionHighlighted) {
    appendLines(30);
    // The line with an accented character and invalid bytes is line lineCount - 2, after it comes
    // the empty open line; the drag runs from the last sample line into it.
    view.appendText("caf\xc3\xa9 \xff\xfe\r\n");
    QCoreApplication::processEvents();
    const QColor highlight = view.palette().color(QPalette::Highlight);
    ASSERT_EQ(countPixels(view.grab().toImage(), highlight), 0);

    drag(pointAt(view.lineCount() - 3, 2), pointAt(view.lineCount() - 2, 5));
    ASSERT_TRUE(view.hasSelection());
    const QImage selected = view.grab().toImage();
    const int lineHeight = view.characterRect(0, 0).height();
    // The highlight spans parts of two lines, each lineHeight pixels tall, so more than 4 *
    // lineHeight matching pixels are expected.
    EXPECT_GT(countPixels(selected, highlight), 4 * lineHeight);

    view.clearSelection();
    EXPECT_EQ(countPixels(view.grab().toImage(), highlight), 0);
}

TEST_F(ShownLog, HorizontalRangeCoversPaintedLines) {
    QFont wide = view.font();
    // A proportional font makes a row of "W" wider than the same number of average characters; the
    // bar maximum plus the viewport width must still reach the measured advance once the line has
    // been painted by grab.
    wide.setFamily(QStringLiteral("DejaVu Sans"));
    view.setFont(wide);
    const QString line(300, QLatin1Char('W'));
    view.appendText(line.toStdString());
    view.grab();
    QCoreApplication::processEvents();
    QScrollBar* hbar = view.horizontalScrollBar();
    EXPECT_GE(hbar->maximum() + view.viewport()->width(),
              QFontMetricsF(wide).horizontalAdvance(line));

    // Scrolled to the right, the line's end is in sight.
    hbar->setValue(hbar->maximum());
    // At the rightmost scroll position character 299, the last one, lies inside the viewport.
    const QRect last = view.characterRect(0, 299);
    EXPECT_GE(last.left(), 0);
    EXPECT_LE(last.right(), view.viewport()->width());
}

TEST_F(ShownLog, PaintsVeryLongLinesInPieces) {
    std::string longLine;
    // The line mixes tabs, a 2-byte character and a 4-byte one that needs a UTF-16 surrogate pair,
    // and is over 100000 bytes long; grabs at the start, middle and end must each give an image.
    for (int i = 0; longLine.size() < 100000; ++i) {
        longLine += "/very/long/path/\t" + std::to_string(i) + "\xc3\xa9\xf0\x9f\x98\x80";
    }
    view.appendText(longLine + "\r\nshort\r\n");
    EXPECT_FALSE(view.grab().isNull());
    QScrollBar* hbar = view.horizontalScrollBar();
    for (const int value : {hbar->maximum() / 2, hbar->maximum()}) {
        hbar->setValue(value);
        EXPECT_FALSE(view.grab().isNull());
    }
    // A click far out on the line lands on a character of it, not between surrogates.
    hbar->setValue(hbar->maximum() / 2);
    drag(QPoint(100, pointAt(0, 0).y()), QPoint(300, pointAt(0, 0).y()));
    const QString selected = view.selectedText();
    EXPECT_FALSE(selected.isEmpty());
    EXPECT_FALSE(selected.front().isLowSurrogate());
    EXPECT_FALSE(selected.back().isHighSurrogate());
}

// --- Memory ----------------------------------------------------------------------------------

#if defined(__GLIBC__)
size_t heapInUse() {
    // glibc's mallinfo2: uordblks counts bytes in allocated heap chunks and hblkhd bytes in blocks
    // mapped on their own, so their sum is the heap in use.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}
#endif

TEST_F(ShownLog, HoldsLittleMoreThanTheTextFor200000Lines) {
#if defined(__GLIBC__)
    const size_t heapBefore = heapInUse();
#endif
    appendLines(200000);
    const size_t size = view.text().size();
    // The view must hold at least the text and at most half as much again; with glibc the heap
    // growth over the whole run is held to the same bound.
    EXPECT_GE(view.memoryBytes(), size);
    EXPECT_LE(view.memoryBytes(), size + size / 2);
#if defined(__GLIBC__)
    EXPECT_LE(heapInUse() - heapBefore, size + size / 2);
#endif
    // Painting decodes only what is in sight.
    view.grab();
    view.selectAll();
    EXPECT_LE(view.memoryBytes(), size + size / 2);
}

}  // namespace
}  // namespace zendra
