// The JSON Lines that zendra-cvs writes with --json: one object a line, its strings in UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace zendra::cli {

// What the objects of the output say they follow; raised when a field changes meaning or goes.
inline constexpr int kJsonVersion = 1;

// Whether bytes are valid UTF-8 as a whole.
bool IsUtf8(std::string_view bytes);

// bytes as a JSON string, quotes included: the bytes as they are, but for what JSON escapes
// (quote, backslash, the controls) and the line and paragraph separators (\u2028, \u2029). A byte
// that is not part of valid UTF-8 is written as the four characters \xNN.
void AppendJsonString(std::string& out, std::string_view bytes);

// "key":VALUE for bytes that may not be UTF-8, such as a path or a root: the exact bytes as a
// JSON string where they are valid UTF-8. Where they are not, VALUE is the form a log shows them
// in (escapes for backslash, controls and every byte not part of UTF-8), for reading only, and
// "key_base64" follows with the exact bytes in base64.
void AppendBytesField(std::string& out, std::string_view key, std::string_view bytes);

// The bytes in base64 (RFC 4648, with padding).
std::string Base64(std::string_view bytes);

}  // namespace zendra::cli
