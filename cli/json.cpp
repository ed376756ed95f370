/*
 * Turns bytes into JSON strings for the --json output. AppendJsonString walks the bytes one unit
 * at a time: it escapes quote, backslash and the controls, copies each valid UTF-8 sequence whole
 * as Utf8SequenceLength measures it, and writes each stray byte as the text \xNN. AppendBytesField
 * asks IsUtf8 whether the exact bytes can stand as the value. Where they cannot, it writes their
 * log form and adds a key_base64 field with the exact bytes from Base64.
 */
#include "json.h"

#include "path_display.h"

namespace zendra::cli {
namespace {

// Writes lead, then value as exactly digits lowercase hex digits, most significant first: value
// 0x1F with 4 digits gives 001f, and higher bits beyond the digits are dropped.
void AppendHex(std::string& out, const char* lead, unsigned value, int digits) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += lead;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += kDigits[(value >> shift) & 15];
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const size_t length = Utf8SequenceLength(bytes);
        // A length of 0 means no valid sequence starts here. Empty input passes the loop untouched
        // and counts as valid.
        if (length == 0) return false;
        bytes.remove_prefix(length);
    }
    return true;
}

void AppendJsonString(std::string& out, std::string_view bytes) {
    out += '"';
    for (size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            AppendHex(out, "\\u", c, 4);
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            const std::string_view rest = bytes.substr(i);
            const size_t length = Utf8SequenceLength(rest);
            if (length == 0) {
                // Only this byte is consumed, so the byte after it is tried afresh as the start of
                // a sequence.
                AppendHex(out, "\\\\x", c, 2);  // the characters \xNN
                ++i;
                continue;
            }
            // U+2028 is E2 80 A8 and U+2029 is E2 80 A9, so the third byte tells the two apart.
            if (rest.substr(0, length) == "\u2028" || rest.substr(0, length) == "\u2029") {
                AppendHex(out, "\\u", rest[2] == '\xA8' ? 0x2028 : 0x2029, 4);
            } else {
                out.append(rest.substr(0, length));
            }
            i += length;
            continue;
        }
        ++i;
    }
    out += '"';
}

void AppendBytesField(std::string& out, std::string_view key, std::string_view bytes) {
    AppendJsonString(out, key);
    out += ':';
    if (IsUtf8(bytes)) {
        AppendJsonString(out, bytes);
        return;
    }
    // The form of a POSIX log, which is valid UTF-8 whatever the bytes.
    AppendJsonString(out, ShowPath(bytes, PathDisplay::kLog, PathSystem::kPosix));
    out += ',';
    // The second key is the first with _base64 appended, so path gives path_base64.
    AppendJsonString(out, std::string(key) + "_base64");
    out += ':';
    AppendJsonString(out, Base64(bytes));
}

std::string Base64(std::string_view bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for each started group of three bytes: 5 bytes reserve (5 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        // A short final group is padded: one byte left gives two characters and "==", two bytes
        // give three and "=".
        out += i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
    }
    return out;
}

}  // namespace zendra::cli
