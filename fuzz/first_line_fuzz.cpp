// The first-line reader: for any file, any limit, reads of any size and a read that fails, it
// gives the bytes up to and including the first line feed, up to a NUL byte, or to the end,
// whichever comes first, cut to the limit with cut set; never asks for more than limit + 1 bytes
// nor past what it was given; passes a failure on.
//
// Input: two bytes of limit (big-endian), one of the most bytes a read gives (0: all it asks
// for), one of the read that fails (0: none; n: the n-th), then the file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include "disk.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const size_t limit = size_t{data[0]} << 8 | data[1];
    const size_t most = data[2];
    const int failing = data[3];
    const std::string_view file(reinterpret_cast<const char*>(data) + 4, size - 4);

    int reads = 0;
    const std::error_code failure = std::make_error_code(std::errc::io_error);
    const zendra::ReadAt read = [&](char* buffer, size_t want, size_t offset, size_t& got) {
        FUZZ_CHECK(offset + want <= limit + 1);  // never more than the line it may keep
        FUZZ_CHECK(offset <= file.size());
        got = 0;
        if (++reads == failing) return failure;
        got = std::min(want, file.size() - offset);
        if (most > 0) got = std::min(got, most);
        std::memcpy(buffer, file.data() + offset, got);
        return std::error_code();
    };
    std::string line;
    bool cut = false;
    const std::error_code error = zendra::GatherFirstLine(read, limit, line, cut);

    // The rule, said another way.
    std::string expected(file.substr(
        0, file.find('\n') == std::string_view::npos ? file.size() : file.find('\n') + 1));
    expected = expected.substr(0, expected.find('\0'));
    const bool expectedCut = expected.size() > limit;
    if (expectedCut) expected.resize(limit);

    if (error) {
        FUZZ_CHECK(error == failure);
        FUZZ_CHECK(failing > 0 && reads == failing);
        return 0;
    }
    FUZZ_CHECK(line == expected);
    FUZZ_CHECK(cut == expectedCut);
    return 0;
}
