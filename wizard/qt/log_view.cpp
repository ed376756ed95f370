#include "log_view.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace zendra {

namespace {

constexpr int kLeftMargin = 4;  // pixels between the frame and the text
constexpr int kTopMargin = 2;
// A line is measured and drawn in pieces of at most this many characters, so a 100 KB line
// costs only the pieces up to the right edge of the view.
constexpr qsizetype kPieceChars = 256;
// Lines up to this long are measured to their end while painting, to refine the horizontal
// range; longer ones only up to the right edge.
constexpr qsizetype kMeasureWholeLine = 4096;

}  // namespace

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::ClickFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    updateMetrics();
    updateScrollBars();
}

LogView::~LogView() = default;

void LogView::appendText(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    m_log.append(bytes);

    // A run appends hundreds of thousands of lines between two turns of the event loop: the
    // scroll bars and the picture follow once per turn, not once per line.
    scheduleSync();
}

void LogView::scheduleSync() {
    if (m_syncPending) {
        return;
    }
    m_syncPending = true;
    QMetaObject::invokeMethod(this, &LogView::syncView, Qt::QueuedConnection);
}

void LogView::syncView() {
    if (!m_syncPending) {
        return;
    }
    m_syncPending = false;
    // The bars still show where the user was before the new text: at the end, they follow it.
    updateScrollBars();
    viewport()->update();
}

QString LogView::lineText(size_t line) const {
    const std::string_view bytes = m_log.line(line);
    // The log's text is the system's 8-bit text: UTF-8 on POSIX, the ANSI code page on Windows,
    // where paths show in it as they are.
    QString shown = QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (!bytes.empty() && std::memchr(bytes.data(), '\r', bytes.size()) != nullptr) {
        shown.remove(QLatin1Char('\r'));
    }
    return shown;
}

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
    return m_hasSelection && m_anchor != m_cursor;
}

void LogView::selectAll() {
    const size_t last = lineCount() - 1;
    m_anchor = Pos{};
    m_cursor = Pos{last, static_cast<size_t>(lineText(last).size())};
    m_hasSelection = true;
    viewport()->update();
}

void LogView::clearSelection() {
    if (hasSelection()) {
        viewport()->update();
    }
    m_hasSelection = false;
    m_anchor = m_cursor;
}

bool LogView::followsEnd() const {
    const QScrollBar* bar = verticalScrollBar();
    return bar->value() >= bar->maximum();
}

size_t LogView::memoryBytes() const {
    return m_log.memoryBytes();
}

void LogView::copy() const {
    if (hasSelection()) {
        QGuiApplication::clipboard()->setText(selectedText());
    }
}

void LogView::updateMetrics() {
    const QFontMetricsF fm(font());
    m_lineHeight = std::max(1, static_cast<int>(std::ceil(fm.lineSpacing())));
    m_ascent = static_cast<int>(std::lround(fm.ascent()));
    m_charWidth = std::max<qreal>(1, fm.averageCharWidth());
    m_tabWidth = std::max<qreal>(1, LogText::kTabColumns * fm.horizontalAdvance(QLatin1Char(' ')));
    m_paintedWidth = 0;
}

void LogView::updateScrollBars() {
    QScrollBar* vbar = verticalScrollBar();
    const bool atEnd = vbar->value() >= vbar->maximum();
    const int visible = std::max(1, (viewport()->height() - kTopMargin) / m_lineHeight);
    const size_t lines = lineCount();
    const size_t hidden = lines > static_cast<size_t>(visible) ? lines - visible : 0;
    const int vmax = static_cast<int>(std::min<size_t>(hidden, INT_MAX));
    const int oldValue = vbar->value();
    {
        // Every range change of a scroll area's bar queues a call to show or hide the bar,
        // one per appended line, which would pile up in the event queue; the vertical bar is
        // always on, so nothing is lost by not signalling. The view repaints itself below.
        const QSignalBlocker blocker(vbar);
        vbar->setRange(0, vmax);
        vbar->setPageStep(visible);
        vbar->setSingleStep(1);
        if (atEnd) {
            vbar->setValue(vmax);
        }
    }
    if (vbar->value() != oldValue) {
        viewport()->update();
    }

    // Setting the horizontal range may show or hide its bar, which resizes the viewport and
    // comes back here through resizeEvent; the vertical bar is settled by then. It changes
    // only when a longer line comes.
    QScrollBar* hbar = horizontalScrollBar();
    const qreal estimate = static_cast<qreal>(m_log.longestLineColumns()) * m_charWidth;
    const qreal content = std::max(estimate, m_paintedWidth) + 2 * kLeftMargin;
    const int width = viewport()->width();
    const int hmax = static_cast<int>(std::clamp<qreal>(std::ceil(content) - width, 0, INT_MAX));
    if (hbar->maximum() != hmax || hbar->minimum() != 0) {
        hbar->setRange(0, hmax);
    }
    if (hbar->pageStep() != std::max(1, width)) {
        hbar->setPageStep(std::max(1, width));
    }
    hbar->setSingleStep(std::max(1, static_cast<int>(2 * m_charWidth)));
}

void LogView::scrollToEnd() {
    verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    horizontalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
}

template <typename Visit>
void LogView::walkLine(const QString& line, qsizetype breakA, qsizetype breakB, Visit visit) const {
    const QFontMetricsF fm(font());
    const qsizetype n = line.size();
    qreal x = 0;
    qsizetype i = 0;
    while (i < n) {
        Piece piece;
        piece.begin = i;
        piece.x = x;
        if (line[i] == QLatin1Char('\t')) {
            piece.end = i + 1;
            piece.tab = true;
            piece.width = (std::floor(x / m_tabWidth + 1e-6) + 1) * m_tabWidth - x;
        } else {
            qsizetype end = std::min(n, i + kPieceChars);
            const qsizetype tab = QStringView(line).mid(i, end - i).indexOf(QLatin1Char('\t'));
            if (tab >= 0) {
                end = i + tab;
            }
            for (const qsizetype brk : {breakA, breakB}) {
                if (brk > i && brk < end) {
                    end = brk;
                }
            }
            if (end < n && end - i > 1 && line[end - 1].isHighSurrogate()) {
                --end;
            }
            piece.end = end;
            piece.width = fm.horizontalAdvance(line.mid(i, end - i));
        }
        if (!visit(piece)) {
            return;
        }
        x += piece.width;
        i = piece.end;
    }
}

QRect LogView::characterRect(size_t line, size_t column) const {
    const auto first = static_cast<long long>(verticalScrollBar()->value());
    const long long top =
        kTopMargin + (static_cast<long long>(line) - first) * static_cast<long long>(m_lineHeight);
    const qreal left = kLeftMargin - horizontalScrollBar()->value();
    const QString shown = line < lineCount() ? lineText(line) : QString();
    const auto col = static_cast<qsizetype>(std::min<size_t>(column, shown.size()));
    const QFontMetricsF fm(font());
    qreal x = 0;
    qreal width = fm.horizontalAdvance(QLatin1Char(' '));
    walkLine(shown, -1, -1, [&](const Piece& piece) {
        if (col >= piece.end) {
            x = piece.x + piece.width;
            return true;
        }
        if (piece.tab) {
            x = piece.x;
            width = piece.width;
        } else {
            x = piece.x + fm.horizontalAdvance(shown.mid(piece.begin, col - piece.begin));
            const qsizetype len = shown[col].isHighSurrogate() && col + 1 < shown.size() ? 2 : 1;
            width = fm.horizontalAdvance(shown.mid(col, len));
        }
        return false;
    });
    const int l = static_cast<int>(std::floor(left + x));
    const int r = static_cast<int>(std::ceil(left + x + width));
    return QRect(l, static_cast<int>(std::clamp<long long>(top, INT_MIN / 2, INT_MAX / 2)),
                 std::max(1, r - l), m_lineHeight);
}

LogView::Pos LogView::posAt(const QPoint& point) const {
    const auto first = static_cast<long long>(verticalScrollBar()->value());
    const int dy = point.y() - kTopMargin;
    const long long row = dy >= 0 ? dy / m_lineHeight : -((-dy + m_lineHeight - 1) / m_lineHeight);
    const long long last = static_cast<long long>(lineCount()) - 1;
    Pos pos;
    pos.line = static_cast<size_t>(std::clamp(first + row, 0LL, last));
    const QString shown = lineText(pos.line);
    pos.column = static_cast<size_t>(shown.size());
    const qreal x = point.x() - kLeftMargin + horizontalScrollBar()->value();
    if (x <= 0) {
        pos.column = 0;
        return pos;
    }
    const QFontMetricsF fm(font());
    walkLine(shown, -1, -1, [&](const Piece& piece) {
        if (x >= piece.x + piece.width) {
            return true;
        }
        const qreal dx = x - piece.x;
        qsizetype col = piece.begin;
        if (piece.tab) {
            col = dx < piece.width / 2 ? piece.begin : piece.end;
        } else {
            // The last boundary at or before x, then whichever neighbour is nearer.
            auto advance = [&](qsizetype k) {
                return fm.horizontalAdvance(shown.mid(piece.begin, k - piece.begin));
            };
            qsizetype lo = piece.begin, hi = piece.end;
            while (lo < hi) {
                const qsizetype mid = (lo + hi + 1) / 2;
                if (advance(mid) <= dx) {
                    lo = mid;
                } else {
                    hi = mid - 1;
                }
            }
            col = lo;
            if (col < piece.end) {
                qsizetype next = col + 1;
                if (next < piece.end && shown[next].isLowSurrogate()) {
                    ++next;
                }
                if (advance(next) - dx < dx - advance(col)) {
                    col = next;
                }
            }
            if (col > 0 && col < shown.size() && shown[col].isLowSurrogate()) {
                --col;
            }
        }
        pos.column = static_cast<size_t>(col);
        return false;
    });
    return pos;
}

void LogView::setCursorPos(const Pos& pos) {
    if (pos != m_cursor) {
        m_cursor = pos;
        viewport()->update();
    }
}

void LogView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setFont(font());
    const QPalette& pal = palette();
    const QRect area = event->rect();
    painter.fillRect(area, pal.brush(QPalette::Base));

    const bool selection = hasSelection();
    const Pos from = std::min(m_anchor, m_cursor);
    const Pos to = std::max(m_anchor, m_cursor);
    const int viewWidth = viewport()->width();
    const qreal left = kLeftMargin - horizontalScrollBar()->value();
    qreal widest = m_paintedWidth;

    const size_t lines = lineCount();
    int top = kTopMargin;
    for (size_t line = static_cast<size_t>(verticalScrollBar()->value());
         line < lines && top <= area.bottom(); ++line, top += m_lineHeight) {
        if (top + m_lineHeight <= area.top()) {
            continue;
        }
        const QString shown = lineText(line);
        qsizetype selBegin = -1, selEnd = -1;
        bool lineEndSelected = false;
        if (selection && line >= from.line && line <= to.line) {
            selBegin =
                line == from.line ? std::min(static_cast<qsizetype>(from.column), shown.size()) : 0;
            selEnd = line == to.line ? std::min(static_cast<qsizetype>(to.column), shown.size())
                                     : shown.size();
            lineEndSelected = line < to.line;
        }
        const bool measureAll = shown.size() <= kMeasureWholeLine;
        bool reachedEnd = true;
        qreal end = 0;
        walkLine(shown, selBegin, selEnd, [&](const Piece& piece) {
            const qreal x = left + piece.x;
            if (x >= viewWidth && !measureAll) {
                reachedEnd = false;
                return false;
            }
            end = piece.x + piece.width;
            if (x >= viewWidth || x + piece.width <= 0) {
                return true;
            }
            const bool selected =
                selBegin < selEnd && piece.begin >= selBegin && piece.end <= selEnd;
            if (selected) {
                painter.fillRect(QRectF(x, top, piece.width, m_lineHeight), pal.highlight());
            }
            if (!piece.tab) {
                painter.setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
                painter.drawText(QPointF(x, top + m_ascent),
                                 shown.mid(piece.begin, piece.end - piece.begin));
            }
            return true;
        });
        if (reachedEnd) {
            widest = std::max(widest, end);
            if (lineEndSelected) {
                const qreal space = m_tabWidth / LogText::kTabColumns;
                painter.fillRect(QRectF(left + end, top, space, m_lineHeight), pal.highlight());
            }
        }
    }

    if (widest > m_paintedWidth) {
        // Not from inside the paint: the range may show the horizontal bar and resize us.
        m_paintedWidth = widest;
        QMetaObject::invokeMethod(this, &LogView::updateScrollBars, Qt::QueuedConnection);
    }
}

void LogView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void LogView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateMetrics();
        updateScrollBars();
        viewport()->update();
    }
}

void LogView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const Pos pos = posAt(event->position().toPoint());
    if (!(event->modifiers() & Qt::ShiftModifier) || !m_hasSelection) {
        m_anchor = pos;
    }
    m_cursor = pos;
    m_hasSelection = true;
    m_selecting = true;
    viewport()->update();
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
    if (!m_selecting) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    // Dragging past an edge scrolls that way.
    const QPoint point = event->position().toPoint();
    const QRect view = viewport()->rect();
    if (point.y() < view.top()) {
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
        boundary = m_cursor.line + (m_cursor.column > 0 ? 1 : 0);
    }
    const auto page = static_cast<size_t>(std::max(1, vbar->pageStep()));
    switch (key) {
        case Qt::Key_Up:
            boundary -= std::min<size_t>(boundary, 1);
            break;
        case Qt::Key_Down:
            boundary = std::min(lines, boundary + 1);
            break;
        case Qt::Key_PageUp:
            boundary -= std::min(boundary, page);
            break;
        default:
            boundary = std::min(lines, boundary + page);
            break;
    }
    m_cursor = boundary >= lines ? Pos{lines - 1, static_cast<size_t>(lineText(lines - 1).size())}
                                 : Pos{boundary, 0};
    m_hasSelection = true;
    // The moving end stays in sight.
    const int line = static_cast<int>(std::min<size_t>(m_cursor.line, INT_MAX));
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
