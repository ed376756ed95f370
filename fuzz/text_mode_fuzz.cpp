// The line-end conversion of text mode: reading turns each CR LF pair into a line feed and
// changes nothing else; text with every line feed written as CR LF reads back as it was.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "text_mode.h"

namespace {

// Every "from" replaced by "to", left to right.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    FUZZ_CHECK(zendra::FromTextMode(ReplaceAll(text, "\n", "\r\n")) == text);

    const std::string read = zendra::FromTextMode(text);
    FUZZ_CHECK(read == ReplaceAll(text, "\r\n", "\n"));
    return 0;
}
