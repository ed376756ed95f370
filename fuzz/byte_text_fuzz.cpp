// Bytes shown in a field and taken back: for any bytes, the text that shows them gives back the
// very bytes; UTF-8 shows as UTF-8; and a character beyond Latin-1 typed into a field that shows
// other bytes one character a byte goes back in UTF-8, the rest as it was.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "byte_text.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    bool latin1 = false;
    const QString text = zendra::BytesText(bytes, &latin1);
    FUZZ_CHECK(zendra::TextBytes(text, latin1) == bytes);
    if (!latin1) {
        FUZZ_CHECK(text.toUtf8().toStdString() == bytes);
    } else {
        FUZZ_CHECK(text.size() == static_cast<qsizetype>(size));
        const QString typed = text + QChar(0x20AC);  // the euro sign
        FUZZ_CHECK(zendra::TextBytes(typed, true) == std::string(bytes) + "\xE2\x82\xAC");
    }
    return 0;
}
