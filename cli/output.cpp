/*
 * Sink gathers bytes and writes them with WriteOut when 64 KiB have built up or Flush is called.
 * It keeps the first error and drops every byte after it. ProgressLine redraws one line with
 * carriage returns, remembering how many columns it drew.
 */
#include "output.h"

#include "platform.h"

namespace zendra::cli {

void Sink::Append(std::string_view bytes) {
    if (m_error) return;
    m_buffer.append(bytes);
    if (m_buffer.size() >= kFlushBytes) Flush();
}

void Sink::Flush() {
    if (m_buffer.empty() || m_error) {
        m_buffer.clear();
        return;
    }
    if (beforeWrite) beforeWrite();
    m_error = WriteOut(m_fd, m_buffer);
    m_buffer.clear();
}

ProgressLine::ProgressLine(int fd) : m_fd(fd), m_enabled(IsTerminal(fd)) {}

void ProgressLine::Show(std::string_view text) {
    if (!m_enabled) return;
    if (const int columns = TerminalColumns(m_fd); columns > 1) {
        // One column short of the width: a full line would wrap on some terminals.
        text = text.substr(0, static_cast<size_t>(columns) - 1);
    }
    std::string line = "\r";
    line += text;
    // Shown 10 columns, then 6: four blanks clear the tail before the text is redrawn.
    if (text.size() < m_shown) {
        line.append(m_shown - text.size(), ' ');  // blanks what the longer line left
        line.append("\r").append(text);
    }
    m_shown = text.size();
    (void)WriteOut(m_fd, line);
}

void ProgressLine::Erase() {
    if (!m_enabled || m_shown == 0) return;
    std::string blank = "\r";
    blank.append(m_shown, ' ');
    blank += '\r';
    m_shown = 0;
    (void)WriteOut(m_fd, blank);
}

}  // namespace zendra::cli
