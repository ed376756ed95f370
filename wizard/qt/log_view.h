// The log pane of a run: a read-only view built for logs of hundreds of thousands of lines.
//
// Its text is a LogText (log_text.h): the bytes exactly as given (paths need not be valid UTF-8)
// with an index of line starts. The pane lays out and paints only the lines in sight, so a line
// costs little more than its own bytes and adding one costs no layout.
//
// Why not a QPlainTextEdit (logview_bench, 200,000 lines appended one by one): it takes 10 s and
// 128 MiB for them, this pane 0.05 s and 12 MiB; copying all and pasting, 2.9 s against 0.07 s.
#pragma once

#include <QAbstractScrollArea>
#include <QRect>
#include <QString>

#include <string_view>

#include "log_text.h"

namespace zendra {

class LogView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit LogView(QWidget* parent = nullptr);
    ~LogView() override;

    // Adds bytes at the end of the text, whatever the user has selected or where he clicked.
    // "\r\n" and a lone "\n" end a line. The view keeps following the end unless the user has
    // scrolled away from it.
    void appendText(std::string_view bytes);

    // Everything appended, byte for byte.
    std::string_view text() const { return m_log.text(); }

    // Number of lines shown (the last one may be empty or still open).
    size_t lineCount() const { return m_log.lineCount(); }

    // The selection as shown (line ends as "\n"); empty when nothing is selected.
    QString selectedText() const;
    bool hasSelection() const;
    void selectAll();
    void clearSelection();

    // Whether the view shows the end of the text and will keep following it.
    bool followsEnd() const;

    // Heap bytes held for the text and its index.
    size_t memoryBytes() const;

    // Where the character at `column` of `line` (as shown) is drawn, in viewport coordinates;
    // a column past the line's end gives a one-space box right after it.
    QRect characterRect(size_t line, size_t column) const;

public slots:
    void copy() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    static constexpr int kLeftMargin = 4;  // pixels between the frame and the text
    static constexpr int kTopMargin = 2;

    struct Pos {
        size_t line = 0;
        size_t column = 0;  // in characters of the line as shown
        // NOLINTNEXTLINE(modernize-use-nullptr): clang-tidy 14 misreads a defaulted <=>
        auto operator<=>(const Pos&) const = default;
    };

    // One stretch of a shown line that is measured and drawn in one go: a tab, or up to a few
    // hundred other characters. `x` and `width` are in pixels from the line's start.
    struct Piece {
        qsizetype begin = 0, end = 0;
        qreal x = 0, width = 0;
        bool tab = false;
    };

    QString lineText(size_t line) const;
    Pos posAt(const QPoint& viewportPoint) const;
    void updateScrollBars();
    // Brings the scroll bars and the picture up to date with the text, once per turn of the
    // event loop however many appends came in between.
    void scheduleSync();
    void syncView();
    void updateMetrics();
    void setCursorPos(const Pos& pos);
    // Moves the selection's moving end by a line or a page (key: Up, Down, Page Up, Page Down),
    // whole lines selected.
    void extendSelectionByLines(int key);
    void scrollToEnd();
    template <typename Visit>
    void walkLine(const QString& line, qsizetype breakA, qsizetype breakB, Visit visit) const;

    LogText m_log;
    bool m_syncPending = false;
    qreal m_paintedWidth = 0;  // widest line measured while painting, in pixels
    // Font measures, refreshed when the font changes.
    int m_lineHeight = 1;
    int m_ascent = 0;
    qreal m_charWidth = 1;
    qreal m_tabWidth = 8;
    bool m_selecting = false;
    bool m_hasSelection = false;
    Pos m_anchor, m_cursor;
};

}  // namespace zendra
