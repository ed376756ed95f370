// Where the program's text goes: buffered writes to a descriptor, and the one-line progress
// display of a terminal.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace zendra::cli {

// Bytes for a descriptor, written when Flush is called or a good amount has gathered.
class Sink {
public:
    explicit Sink(int fd) : m_fd(fd) {}
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    void Append(std::string_view bytes);
    // Writes what has gathered; after a failure, drops it and every later byte.
    void Flush();
    // The first failure to write, if any.
    const std::error_code& error() const { return m_error; }
    int fd() const { return m_fd; }

    // Called before any bytes are written.
    std::function<void()> beforeWrite;

private:
    static constexpr size_t kFlushBytes = size_t{64} * 1024;
    int m_fd;
    std::string m_buffer;
    std::error_code m_error;
};

// A line redrawn in place at the bottom of a terminal; nothing at all when fd is no terminal.
class ProgressLine {
public:
    explicit ProgressLine(int fd);
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    bool enabled() const { return m_enabled; }
    // Draws text (ASCII, one line) over the line shown, cut to the terminal's width.
    void Show(std::string_view text);
    // Blanks the line shown and puts the cursor back at its start.
    void Erase();

private:
    int m_fd;
    bool m_enabled;
    size_t m_shown = 0;  // columns drawn
};

}  // namespace zendra::cli
