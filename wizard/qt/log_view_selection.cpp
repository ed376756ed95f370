// The log pane's selection: what the mouse and the keys select, the selected text, copying it and
// the context menu.
#include "log_view.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace zendra {

// Joins the selected part of each line from the earlier end to the later one. "\n" goes between
// lines whatever ended them in the text, so a selection that ends at column 0 of a line ends with
// "\n". The loop also stops at the last line of the text.
QString LogView::selectedText() const {
    if (!hasSelection()) {
        return QString();
    }
    const Pos from = std::min(m_anchor, m_cursor);
    const Pos to = std::max(m_anchor, m_cursor);
    QString out;
    for (size_t line = from.line; line <= to.line && line < lineCount(); ++line) {
        const QString shown = lineText(line);
        const auto begin = static_cast<qsizetype>(line == from.line ? from.column : 0);
        const qsizetype end = line == to.line ? static_cast<qsizetype>(to.column) : shown.size();
        if (line != from.line) {
            out += QLatin1Char('\n');
        }
        if (begin < end) {
            out += QStringView(shown).mid(begin, end - begin);
        }
    }
    return out;
}

bool LogView::hasSelection() const {
    // A click sets m_hasSelection with the anchor equal to the cursor, which counts as nothing
    // selected; the clicked spot is kept for extendSelectionByLines.
    return m_hasSelection && m_anchor != m_cursor;
}

void LogView::selectAll() {
    const size_t last = lineCount() - 1;
    m_anchor = Pos{};
    // The selection runs from the start of the text to the end of the last line.
    m_cursor = Pos{last, static_cast<size_t>(lineText(last).size())};
    m_hasSelection = true;
    viewport()->update();
}

void LogView::clearSelection() {
    // The view is repainted only if something was shown as selected.
    if (hasSelection()) {
        viewport()->update();
    }
    m_hasSelection = false;
    m_anchor = m_cursor;
}

void LogView::copy() const {
    if (hasSelection()) {
        QGuiApplication::clipboard()->setText(selectedText());
    }
}

void LogView::setCursorPos(const Pos& pos) {
    // The view is repainted only when the cursor moves, so a drag within one character costs
    // nothing.
    if (pos != m_cursor) {
        m_cursor = pos;
        viewport()->update();
    }
}

void LogView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const Pos pos = posAt(event->position().toPoint());
    // Shift extends from the old anchor, but only when a click has already set one.
    if (!(event->modifiers() & Qt::ShiftModifier) || !m_hasSelection) {
        m_anchor = pos;
    }
    m_cursor = pos;
    m_hasSelection = true;
    m_selecting = true;
    viewport()->update();
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
    // m_selecting is set only by a left press, so other moves go to the base class.
    if (!m_selecting) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    // Dragging past an edge scrolls that way.
    const QPoint point = event->position().toPoint();
    const QRect view = viewport()->rect();
    if (point.y() < view.top()) {
        // Each move event past an edge scrolls one step, before the cursor is placed at the point.
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    } else if (point.y() > view.bottom()) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    }
    if (point.x() < view.left()) {
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    } else if (point.x() > view.right()) {
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    }
    setCursorPos(posAt(point));
}

void LogView::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_selecting || event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    m_selecting = false;
    setCursorPos(posAt(event->position().toPoint()));
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Where the platform has a selection clipboard, a finished drag puts the selected text there.
    if (hasSelection() && clipboard->supportsSelection()) {
        clipboard->setText(selectedText(), QClipboard::Selection);
    }
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    // Selects the run of non-blank characters under the mouse: a path, typically.
    const Pos pos = posAt(event->position().toPoint());
    const QString shown = lineText(pos.line);
    auto begin = static_cast<qsizetype>(pos.column);
    // A click on a blank or past the line's end leaves the selection as the press set it.
    if (begin >= shown.size() || shown[begin].isSpace()) {
        return;
    }
    qsizetype end = begin;
    while (begin > 0 && !shown[begin - 1].isSpace()) {
        --begin;
    }
    while (end < shown.size() && !shown[end].isSpace()) {
        ++end;
    }
    m_anchor = Pos{pos.line, static_cast<size_t>(begin)};
    m_cursor = Pos{pos.line, static_cast<size_t>(end)};
    m_hasSelection = true;
    // With m_selecting cleared, the release that follows goes to the base class and leaves the
    // word selected.
    m_selecting = false;
    viewport()->update();
}

void LogView::extendSelectionByLines(int key) {
    const size_t lines = lineCount();
    QScrollBar* vbar = verticalScrollBar();
    // The moving end as a boundary between lines: 0 before the first, `lines` after the last.
    size_t boundary = 0;
    if (!hasSelection()) {
        // From the line clicked last, or else the first in sight.
        boundary = m_hasSelection ? std::min(m_cursor.line, lines - 1)
                                  : std::min<size_t>(static_cast<size_t>(vbar->value()), lines - 1);
        m_anchor = Pos{boundary, 0};
    } else {
        // A cursor at column 0 is already on a boundary; any other column rounds down to the next
        // line's start.
        boundary = m_cursor.line + (m_cursor.column > 0 ? 1 : 0);
    }
    const auto page = static_cast<size_t>(std::max(1, vbar->pageStep()));
    switch (key) {
        case Qt::Key_Up:
            // Subtracting at most the boundary itself keeps it from going below 0.
            boundary -= std::min<size_t>(boundary, 1);
            break;
        case Qt::Key_Down:
            boundary = std::min(lines, boundary + 1);
            break;
        case Qt::Key_PageUp:
            boundary -= std::min(boundary, page);
            break;
        // keyPressEvent passes only the four keys, so this is Page Down.
        default:
            boundary = std::min(lines, boundary + page);
            break;
    }
    m_cursor = boundary >= lines ? Pos{lines - 1, static_cast<size_t>(lineText(lines - 1).size())}
                                 : Pos{boundary, 0};
    m_hasSelection = true;
    // The moving end stays in sight.
    const int line = static_cast<int>(std::min<size_t>(m_cursor.line, INT_MAX));
    // The view scrolls only as far as needed to keep the cursor's line inside the page.
    if (line < vbar->value()) {
        vbar->setValue(line);
    } else if (line >= vbar->value() + vbar->pageStep()) {
        vbar->setValue(line - vbar->pageStep() + 1);
    }
    viewport()->update();
}

void LogView::keyPressEvent(QKeyEvent* event) {
    // Shift with Up, Down, Page Up or Page Down selects whole lines, from the selection's moving
    // end (the line clicked, or the first in sight, when nothing is selected), as the Windows log
    // does.
    const int key = event->key();
    // The keypad modifier is masked so that Shift with the keypad's arrows counts too.
    // extendSelectionByLines depends on at least one line.
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier && lineCount() > 0 &&
        (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
         key == Qt::Key_PageDown)) {
        extendSelectionByLines(key);
        event->accept();
        return;
    }
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    // Plain navigation keys scroll without touching the selection.
    QScrollBar* vbar = verticalScrollBar();
    QScrollBar* hbar = horizontalScrollBar();
    switch (event->key()) {
        case Qt::Key_Up:
            vbar->triggerAction(QAbstractSlider::SliderSingleStepSub);
            break;
        case Qt::Key_Down:
            vbar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            break;
        case Qt::Key_PageUp:
            vbar->triggerAction(QAbstractSlider::SliderPageStepSub);
            break;
        case Qt::Key_PageDown:
            vbar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            break;
        case Qt::Key_Left:
            hbar->triggerAction(QAbstractSlider::SliderSingleStepSub);
            break;
        case Qt::Key_Right:
            hbar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            break;
        case Qt::Key_Home:
            vbar->triggerAction(QAbstractSlider::SliderToMinimum);
            hbar->triggerAction(QAbstractSlider::SliderToMinimum);
            break;
        case Qt::Key_End:
            scrollToEnd();
            break;
        default:
            // Everything else (typing, Return, Escape) is the dialog's.
            event->ignore();
            return;
    }
    event->accept();
}

// Builds the menu anew on each opening. Copy is enabled only with a selection, and Select All only
// with text. exec blocks until the menu closes, and the menu and its actions go when this returns.
void LogView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copyAction = menu.addAction(tr("&Copy"));
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelection());
    connect(copyAction, &QAction::triggered, this, [this] { copy(); });
    menu.addSeparator();
    QAction* selectAllAction = menu.addAction(tr("Select &All"));
    selectAllAction->setShortcut(QKeySequence::SelectAll);
    selectAllAction->setEnabled(!m_log.empty());
    connect(selectAllAction, &QAction::triggered, this, &LogView::selectAll);
    menu.exec(event->globalPos());
}

}  // namespace zendra
