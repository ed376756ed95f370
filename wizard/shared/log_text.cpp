#include "log_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace zendra {

// Line starts keep their low 32 bits in m_low and their high part in m_highSteps; the shifts are
// done on 64 bits, so that a 32-bit build, whose offsets have no high part, takes the same code.

namespace {

// Text and index grow by a quarter at a time rather than doubling, so that a long log keeps
// close to its own size in memory; still amortised linear.
constexpr size_t kMinTextCapacity = 4096;
// From this size on the text lives in mapped memory of its own.
constexpr size_t kMapTextFrom = 1 << 20;
constexpr size_t kMinIndexCapacity = 1024;

}  // namespace

void LineStarts::push_back(size_t offset) {
    if (m_low.size() == m_low.capacity()) {
        const size_t capacity = m_low.capacity();
        m_low.reserve(std::max(capacity + capacity / 4, kMinIndexCapacity));
    }
    while (m_highSteps.size() < (static_cast<uint64_t>(offset) >> 32)) {
        m_highSteps.push_back(m_low.size());
    }
    m_low.push_back(static_cast<uint32_t>(offset));
}

size_t LineStarts::operator[](size_t line) const {
    const size_t high = static_cast<size_t>(
        std::upper_bound(m_highSteps.begin(), m_highSteps.end(), line) - m_highSteps.begin());
    return static_cast<size_t>((static_cast<uint64_t>(high) << 32) | m_low[line]);
}

size_t LineStarts::memoryBytes() const {
    return m_low.capacity() * sizeof(uint32_t) + m_highSteps.capacity() * sizeof(size_t);
}

LogText::Buffer::~Buffer() {
#ifdef __linux__
    if (m_mapped) {
        munmap(m_data, m_capacity);
        return;
    }
#endif
    std::free(m_data);
}

void LogText::Buffer::append(std::string_view bytes) {
    if (m_size + bytes.size() > m_capacity) grow(m_size + bytes.size());
    std::memcpy(m_data + m_size, bytes.data(), bytes.size());
    m_size += bytes.size();
}

void LogText::Buffer::grow(size_t need) {
    size_t capacity = std::max({need, m_capacity + m_capacity / 4, kMinTextCapacity});
#ifdef __linux__
    if (capacity >= kMapTextFrom) {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        capacity = (capacity + page - 1) / page * page;
        void* grown = m_mapped ? mremap(m_data, m_capacity, capacity, MREMAP_MAYMOVE)
                               : mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (grown == MAP_FAILED) throw std::bad_alloc();
        if (!m_mapped) {
            std::memcpy(grown, m_data, m_size);
            std::free(m_data);
            m_mapped = true;
        }
        m_data = static_cast<char*>(grown);
        m_capacity = capacity;
        return;
    }
#endif
    char* grown = static_cast<char*>(std::realloc(m_data, capacity));
    if (!grown) throw std::bad_alloc();
    m_data = grown;
    m_capacity = capacity;
}

LogText::LogText() {
    m_starts.push_back(0);
}

void LogText::append(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    const size_t base = m_text.size();
    m_text.append(bytes);

    // Index the new line starts and keep the width of the widest line.
    size_t from = 0;
    for (size_t end; (end = bytes.find('\n', from)) != std::string_view::npos; from = end + 1) {
        const size_t width = columnsAfter(m_openLineColumns, bytes.substr(from, end - from));
        m_longestLine = std::max(m_longestLine, width);
        m_openLineColumns = 0;
        m_starts.push_back(base + end + 1);
    }
    m_openLineColumns = columnsAfter(m_openLineColumns, bytes.substr(from));
    m_longestLine = std::max(m_longestLine, m_openLineColumns);
}

std::string_view LogText::line(size_t line) const {
    const std::string_view all = m_text.view();
    const size_t start = m_starts[line];
    if (line + 1 == lineCount()) {
        return all.substr(start);
    }
    size_t end = m_starts[line + 1] - 1;  // at its "\n"
    if (end > start && all[end - 1] == '\r') {
        --end;
    }
    return all.substr(start, end - start);
}

size_t LogText::columnsAfter(size_t column, std::string_view bytes) {
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == '\t') {
            column = (column / kTabColumns + 1) * kTabColumns;
        } else if (c != '\r' && (c & 0xC0) != 0x80) {
            ++column;
        }
    }
    return column;
}

size_t LogText::memoryBytes() const {
    return m_text.capacity() + m_starts.memoryBytes();
}

}  // namespace zendra
