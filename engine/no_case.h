// Names whatever the letter case of their ASCII letters: comparisons that ignore it, and the
// spellings in upper case that CVS writes. Other bytes compare and stay exactly as they are.
// Header only: the CVSROOT parser, a library of its own, uses it too.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace zendra {

constexpr char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

inline bool EndsWithNoCase(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() &&
           EqualNoCase(text.substr(text.size() - ending.size()), ending);
}

// name with every letter in upper case: "REPOSITORY".
inline std::string UpperCase(std::string_view name) {
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(), UpperAscii);
    return upper;
}

// name with its first letter in upper case, as CVS writes "Root".
inline std::string Capitalized(std::string_view name) {
    std::string capital(name);
    if (!capital.empty()) capital[0] = UpperAscii(capital[0]);
    return capital;
}

}  // namespace zendra
