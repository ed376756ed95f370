// The text behind the log pane: the bytes of a run's log exactly as given (paths need not be valid
// UTF-8), an index of line starts, and the column arithmetic that sizes the pane's horizontal
// range. No Qt here: the widget in log_view.h lays out and paints over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zendra {

// Start offsets of the lines of a text of any size, in the order the lines come. Holds the low
// 32 bits of every start, plus the line numbers at which the high part goes up by one: a start
// past 4 GiB is rare, so this costs 4 bytes a line.
class LineStarts {
public:
    // `offset` is never below the last one added.
    void push_back(size_t offset);
    size_t operator[](size_t line) const;
    size_t size() const { return m_low.size(); }
    // Heap bytes held.
    size_t memoryBytes() const;

private:
    std::vector<uint32_t> m_low;
    std::vector<size_t> m_highSteps;
};

class LogText {
public:
    // Tab stops are every this many columns.
    static constexpr size_t kTabColumns = 8;

    LogText();

    // Adds bytes at the end. "\r\n" and a lone "\n" end a line; a lone "\r" is part of its line.
    void append(std::string_view bytes);

    // Everything appended, byte for byte.
    std::string_view text() const { return m_text.view(); }
    bool empty() const { return m_text.empty(); }

    // Number of lines: one more than the line ends, so the last one may be empty or still open.
    size_t lineCount() const { return m_starts.size(); }
    size_t lineStart(size_t line) const { return m_starts[line]; }
    // The bytes of `line` without its "\n" or "\r\n".
    std::string_view line(size_t line) const;

    // Width of the widest line in columns (see columnsAfter), the open last line included: the
    // pane's first estimate of its horizontal range.
    size_t longestLineColumns() const { return m_longestLine; }

    // The column at which `bytes`, a stretch of one line shown from `column` on, end: a tab goes
    // to the next tab stop, "\r" and UTF-8 continuation bytes (10xxxxxx) take no column, every
    // other byte one, so that a UTF-8 sequence counts once and an invalid lead byte once too.
    static size_t columnsAfter(size_t column, std::string_view bytes);

    // Heap and mapped bytes held for the text and its index.
    size_t memoryBytes() const;

private:
    // A block of bytes that grows by a quarter at a time. Once large it is mapped memory that
    // grows by remapping its pages, not by copying them: a log of tens of megabytes never stalls
    // the walk for a copy, nor touches its old pages again.
    class Buffer {
    public:
        Buffer() = default;
        Buffer(const Buffer&) = delete;
        Buffer& operator=(const Buffer&) = delete;
        ~Buffer();
        void append(std::string_view bytes);
        std::string_view view() const { return {m_data ? m_data : "", m_size}; }
        size_t size() const { return m_size; }
        size_t capacity() const { return m_capacity; }
        bool empty() const { return m_size == 0; }

    private:
        void grow(size_t need);
        char* m_data = nullptr;
        size_t m_size = 0;
        size_t m_capacity = 0;
        bool m_mapped = false;
    };

    Buffer m_text;
    LineStarts m_starts;
    size_t m_longestLine = 0;      // in columns, for the horizontal range
    size_t m_openLineColumns = 0;  // the same for the last line, which may still grow
};

}  // namespace zendra
