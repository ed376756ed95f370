// The log pane of a run: a read-only view built for logs of hundreds of thousands of lines.
//
// It keeps the text exactly as the bytes it was given (paths need not be valid UTF-8) with an
// index of line starts, and lays out and paints only the lines in sight, so a line costs little
// more than its own bytes and adding one costs no layout.
#pragma once

#include <QAbstractScrollArea>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
    const std::string& text() const { return m_text; }

    // Number of lines shown (the last one may be empty or still open).
    size_t lineCount() const;

    // The selection as shown (line ends as "\n"); empty when nothing is selected.
    QString selectedText() const;
    bool hasSelection() const;
    void selectAll();
    void clearSelection();

    // Whether the view shows the end of the text and will keep following it.
    bool followsEnd() const;

    // Heap bytes held for the text and its index.
    size_t memoryBytes() const;

public slots:
    void copy() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Pos {
        size_t line = 0;
        size_t column = 0;  // in characters of the line as shown
        auto operator<=>(const Pos&) const = default;
    };

    QString lineText(size_t line) const;
    Pos posAt(const QPoint& viewportPoint) const;
    void updateScrollBars();

    std::string m_text;
    std::vector<size_t> m_lineStarts;  // byte offset of every line's first byte
    size_t m_longestLine = 0;          // in bytes, for the horizontal range
    bool m_selecting = false;
    bool m_hasSelection = false;
    Pos m_anchor, m_cursor;
};

}  // namespace zendra
