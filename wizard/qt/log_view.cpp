// The log pane as a scroll area over its text: appending, following the end, the scroll bars
// and the font's measures.
#include "log_view.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace zendra {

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

bool LogView::followsEnd() const {
    const QScrollBar* bar = verticalScrollBar();
    return bar->value() >= bar->maximum();
}

size_t LogView::memoryBytes() const {
    return m_log.memoryBytes();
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

}  // namespace zendra
