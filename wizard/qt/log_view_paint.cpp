// The log pane's lines laid out and painted: where a character is drawn, which character is at a
// point, and the lines in sight with the selection.
#include "log_view.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>

namespace zendra {

namespace {

// A line is measured and drawn in pieces of at most this many characters, so a 100 KB line
// costs only the pieces up to the right edge of the view.
constexpr qsizetype kPieceChars = 256;
// Lines up to this long are measured to their end while painting, to refine the horizontal
// range; longer ones only up to the right edge.
constexpr qsizetype kMeasureWholeLine = 4096;

}  // namespace

// Cuts a shown line into pieces from left to right and hands each one to visit with its x offset,
// stopping as soon as visit returns false. The callers find a character's box, the character at a
// point, or paint, all by what they do with each piece. A piece ends at a tab, after kPieceChars
// characters, or at breakA or breakB, so with the selection's bounds as breaks a piece is either
// wholly selected or not.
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
            // A tab reaches the next multiple of m_tabWidth: with m_tabWidth 32 and x 40,
            // floor(1.25) + 1 = 2, so the width is 64 - 40 = 24; at x 64 it is a full 32. The 1e-6
            // makes an x a rounding error short of a stop count as on it, so the tab takes a full
            // width rather than a sliver.
            piece.width = (std::floor(x / m_tabWidth + 1e-6) + 1) * m_tabWidth - x;
        } else {
            qsizetype end = std::min(n, i + kPieceChars);
            // A tab inside the span ends the piece before it; the tab then becomes a piece of its
            // own.
            const qsizetype tab = QStringView(line).mid(i, end - i).indexOf(QLatin1Char('\t'));
            if (tab >= 0) {
                end = i + tab;
            }
            // Callers that need no breaks pass -1, which never lies inside a piece.
            for (const qsizetype brk : {breakA, breakB}) {
                if (brk > i && brk < end) {
                    end = brk;
                }
            }
            // A cut must not fall between the halves of a surrogate pair, so the high half moves
            // to the next piece; end - i > 1 keeps at least one character in the piece, so the
            // walk always advances.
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

// The top is worked out in long long from the first line in sight, so a line far outside the view
// cannot overflow before it is clamped. The column is clamped to the line's length; for a line
// past the end the text is empty and the box lies at x 0.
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
        // Pieces before the column only move x to their right edge; if no piece holds the column,
        // x is left at the line's end with the one-space width.
        if (col >= piece.end) {
            x = piece.x + piece.width;
            return true;
        }
        if (piece.tab) {
            x = piece.x;
            width = piece.width;
        } else {
            // The prefix is measured from the piece's start, the same run that painting draws, so
            // the box matches the drawn text.
            x = piece.x + fm.horizontalAdvance(shown.mid(piece.begin, col - piece.begin));
            // A surrogate pair is measured as one character.
            const qsizetype len = shown[col].isHighSurrogate() && col + 1 < shown.size() ? 2 : 1;
            width = fm.horizontalAdvance(shown.mid(col, len));
        }
        return false;
    });
    // floor and ceil make the box cover the character's fractional edges.
    const int l = static_cast<int>(std::floor(left + x));
    const int r = static_cast<int>(std::ceil(left + x + width));
    // Clamping top to half the int range leaves room for top plus the height.
    return QRect(l, static_cast<int>(std::clamp<long long>(top, INT_MIN / 2, INT_MAX / 2)),
                 std::max(1, r - l), m_lineHeight);
}

LogView::Pos LogView::posAt(const QPoint& point) const {
    const auto first = static_cast<long long>(verticalScrollBar()->value());
    const int dy = point.y() - kTopMargin;
    // The row rounds toward minus infinity, so a point above the margin gets a negative row: with
    // m_lineHeight 16, dy -1 gives -((1 + 15) / 16) = -1, not 0.
    const long long row = dy >= 0 ? dy / m_lineHeight : -((-dy + m_lineHeight - 1) / m_lineHeight);
    const long long last = static_cast<long long>(lineCount()) - 1;
    Pos pos;
    pos.line = static_cast<size_t>(std::clamp(first + row, 0LL, last));
    const QString shown = lineText(pos.line);
    pos.column = static_cast<size_t>(shown.size());
    const qreal x = point.x() - kLeftMargin + horizontalScrollBar()->value();
    // Left of the text gives column 0. Right of the last piece, the walk never stops, and the
    // column stays at the line's length.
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
            // A tab maps to whichever of its edges is nearer.
            col = dx < piece.width / 2 ? piece.begin : piece.end;
        } else {
            // The last boundary at or before x, then whichever neighbour is nearer.
            auto advance = [&](qsizetype k) {
                return fm.horizontalAdvance(shown.mid(piece.begin, k - piece.begin));
            };
            qsizetype lo = piece.begin, hi = piece.end;
            // The middle rounds up so that lo = mid always moves forward. For advances 0, 7, 14
            // and 21 with dx 10, lo ends at 1; then 14 - 10 = 4 is not below 10 - 7 = 3, so the
            // column stays 1.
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
            // The search can land between the halves of a pair; the column is moved back to its
            // first half.
            if (col > 0 && col < shown.size() && shown[col].isLowSurrogate()) {
                --col;
            }
        }
        pos.column = static_cast<size_t>(col);
        return false;
    });
    return pos;
}

// Paints the lines from the first in sight down to the bottom of the exposed area, skipping lines
// above its top. The selection's bounds on each line become walkLine's breaks, so whole pieces are
// filled with the highlight.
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
            // Lines between the selection's ends are wholly selected, and every selected line but
            // the last shows its line end selected.
            selBegin =
                line == from.line ? std::min(static_cast<qsizetype>(from.column), shown.size()) : 0;
            selEnd = line == to.line ? std::min(static_cast<qsizetype>(to.column), shown.size())
                                     : shown.size();
            lineEndSelected = line < to.line;
        }
        // Short lines are walked to their end even past the right edge, so their full width can
        // widen the horizontal range. Longer ones stop at the first piece past the edge and leave
        // reachedEnd false, so their width is not counted.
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
            // Pieces outside the view are measured but not drawn.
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
                // The selected line end is painted as a box one column wide after the text.
                const qreal space = m_tabWidth / LogText::kTabColumns;
                painter.fillRect(QRectF(left + end, top, space, m_lineHeight), pal.highlight());
            }
        }
    }

    // m_paintedWidth only grows, so the horizontal range never shrinks while painting.
    if (widest > m_paintedWidth) {
        // Not from inside the paint: the range may show the horizontal bar and resize us.
        m_paintedWidth = widest;
        QMetaObject::invokeMethod(this, &LogView::updateScrollBars, Qt::QueuedConnection);
    }
}

}  // namespace zendra
