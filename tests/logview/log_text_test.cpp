// The log pane's text without any widget: bytes kept exactly, the line index (also past 4 GiB)
// and the column count behind the horizontal range.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_text.h"
#include "sample_lines.h"

namespace zendra {
namespace {

constexpr size_t k4GiB = size_t{1} << 32;

std::vector<std::string> linesOf(const LogText& text) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < text.lineCount(); ++i) {
        lines.emplace_back(text.line(i));
    }
    return lines;
}

// --- Storage and line index ------------------------------------------------------------------

TEST(LogText, KeepsBytesExactlyWhileGrowingToManyMegabytes) {
    // Past its first megabyte the text moves to memory that grows by remapping.
    std::string reference, last;
    LogText text;
    for (size_t i = 0; reference.size() < (12u << 20); ++i) {
        last = logLine(i);
        reference += last;
        text.append(last);
        if (i % 50000 == 0) {
            ASSERT_EQ(text.text(), reference) << "after " << i << " lines";
        }
    }
    EXPECT_EQ(text.text(), reference);
    EXPECT_EQ(text.lineCount(), newlines(reference) + 1);
    EXPECT_EQ(std::string(text.line(text.lineCount() - 2)) + "\r\n", last);
    EXPECT_LT(text.memoryBytes(), reference.size() * 3 / 2);
}

TEST(LogText, SplitsLinesWhereverTheAppendsSplit) {
    // "\r\n" and a lone "\n" end a line and are not part of it; a lone "\r" is, and so is a "\r"
    // that ends the open last line, since a "\n" may still follow.
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"", {""}},
        {"a", {"a"}},
        {"a\n", {"a", ""}},
        {"a\r\n", {"a", ""}},
        {"a\r\nb", {"a", "b"}},
        {"\n\n", {"", "", ""}},
        {"a\rb", {"a\rb"}},
        {"a\r", {"a\r"}},
        {"\r\n\r\n", {"", "", ""}},
        {"a\n\rb\r\n", {"a", "\rb", ""}},
        {"\xff\n\xfe", {"\xff", "\xfe"}},
        {"\t\t\n", {"\t\t", ""}},
        {"a\r\r\nb\n\r", {"a\r", "b", "\r"}},
        {"one\r\ntwo\nthree", {"one", "two", "three"}},
    };
    for (const Case& c : cases) {
        for (size_t split = 0; split <= c.bytes.size(); ++split) {
            LogText text;
            text.append(std::string_view(c.bytes).substr(0, split));
            text.append(std::string_view(c.bytes).substr(split));
            EXPECT_EQ(text.lineCount(), c.lines.size())
                << "\"" << c.bytes << "\" split at " << split;
            EXPECT_EQ(linesOf(text), c.lines) << "\"" << c.bytes << "\" split at " << split;
            EXPECT_EQ(text.text(), c.bytes);
        }
    }
}

TEST(LineStarts, KeepsStartsPast4GiB) {
    const std::vector<std::vector<size_t>> cases = {
        {0, 1, k4GiB - 1, k4GiB, k4GiB + 1},
        {0, 100, k4GiB + 100, 2 * k4GiB + 100, 3 * k4GiB + 100, 3 * k4GiB + 101},
        // A single line longer than several times 4 GiB.
        {0, 10, 3 * k4GiB + 5, 3 * k4GiB + 6},
        {0, k4GiB - 1, 2 * k4GiB - 1, 2 * k4GiB},
        {2 * k4GiB, 2 * k4GiB + 1},
    };
    for (const std::vector<size_t>& starts : cases) {
        LineStarts index;
        for (const size_t start : starts) {
            index.push_back(start);
        }
        ASSERT_EQ(index.size(), starts.size());
        for (size_t line = 0; line < starts.size(); ++line) {
            EXPECT_EQ(index[line], starts[line]) << "line " << line;
        }
    }
}

// --- Columns ---------------------------------------------------------------------------------

TEST(LogText, CountsColumnsWithTabStopsEveryEight) {
    struct Case {
        size_t from;
        std::string bytes;
        size_t to;
    };
    const std::vector<Case> cases = {
        {0, "", 0},
        {5, "", 5},
        {0, "abc", 3},
        {5, "x", 6},
        {0, "\t", 8},
        {3, "\t", 8},
        {7, "\t", 8},
        {8, "\t", 16},
        {0, "1234567\t", 8},
        {0, "12345678\t", 16},
        {0, "\t\t", 16},
        {0, "a\tb", 9},
        {0, "\tDeleted:\t/p", 26},
        {0, "Examining folder:\t/c", 26},
        // A UTF-8 sequence is one column, an invalid lead byte one, a "\r" none.
        {0, "caf\xc3\xa9", 4},
        {0, "caf\xc3\xa9\t", 8},
        {0, "\xe2\x82\xac\xf0\x9f\x98\x80", 2},
        {0, "\xff\xfe", 2},
        {0, "x\xc3(", 3},
        {0, "a\rb", 2},
        {0, "\r\t", 8},
        {6, "\r\t", 8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LogText::columnsAfter(c.from, c.bytes), c.to)
            << "\"" << c.bytes << "\" from column " << c.from;
    }
}

TEST(LogText, KnowsTheWidestLineWhereverTheAppendsSplit) {
    struct Case {
        std::string bytes;
        size_t widest;
    };
    const std::vector<Case> cases = {
        {"", 0},
        {"abc", 3},
        {"ab\nabcd\nx", 4},
        {"abcd\r\nab\r\n", 4},
        {"ab\n\tx", 9},
        {"a\tb\r\n", 9},
        {"1234567\t\nab", 8},
        {"\t\t\n\t", 16},
        {"caf\xc3\xa9\r\ncaf\xc3\xa9", 4},
        {"\tDeleted:\t/home/u/wc/.#x.c.1.2\r\nnext\r\n", 44},
    };
    for (const Case& c : cases) {
        for (size_t split = 0; split <= c.bytes.size(); ++split) {
            LogText text;
            text.append(std::string_view(c.bytes).substr(0, split));
            text.append(std::string_view(c.bytes).substr(split));
            EXPECT_EQ(text.longestLineColumns(), c.widest)
                << "\"" << c.bytes << "\" split at " << split;
        }
        LogText byByte;
        for (const char byte : c.bytes) {
            byByte.append(std::string_view(&byte, 1));
        }
        EXPECT_EQ(byByte.longestLineColumns(), c.widest) << "\"" << c.bytes << "\" byte by byte";
    }
}

}  // namespace
}  // namespace zendra
