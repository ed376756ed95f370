/*
 * A LogView that keeps every appended byte in m_text and asks the viewport to repaint. The line
 * index holds only the first line's start, selection queries report nothing, and painting, mouse
 * and context-menu events do nothing. Resize and key events go straight to the scroll area.
 */
#include "log_view.h"

#include <QPainter>

namespace zendra {

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent) {
    // Offset 0 is the first line's start, so lineCount is one even before any text arrives.
    m_lineStarts.push_back(0);
}
LogView::~LogView() = default;

// m_lineStarts and m_longestLine are left as they are here; update only schedules a repaint for a
// later turn of the event loop.
void LogView::appendText(std::string_view bytes) {
    m_text.append(bytes);
    viewport()->update();
}

size_t LogView::lineCount() const {
    return m_lineStarts.size();
}
QString LogView::selectedText() const {
    return QString();
}
bool LogView::hasSelection() const {
    return false;
}
void LogView::selectAll() {}
void LogView::clearSelection() {}
bool LogView::followsEnd() const {
    return true;
}
size_t LogView::memoryBytes() const {
    // Only the capacity of m_text is counted, not the line index.
    return m_text.capacity();
}
void LogView::copy() const {}
void LogView::paintEvent(QPaintEvent*) {}
void LogView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
}
void LogView::mousePressEvent(QMouseEvent*) {}
void LogView::mouseMoveEvent(QMouseEvent*) {}
void LogView::mouseReleaseEvent(QMouseEvent*) {}
void LogView::keyPressEvent(QKeyEvent* e) {
    QAbstractScrollArea::keyPressEvent(e);
}
void LogView::contextMenuEvent(QContextMenuEvent*) {}
QString LogView::lineText(size_t) const {
    return QString();
}
LogView::Pos LogView::posAt(const QPoint&) const {
    return Pos();
}
void LogView::updateScrollBars() {}

}  // namespace zendra
