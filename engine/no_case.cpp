/*
 * Compares names whatever the case of their ASCII letters; every other byte, one above 127
 * included, must match exactly.
 */
#include "no_case.h"

#include <algorithm>

namespace zendra {
namespace {

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

bool EndsWithNoCase(std::string_view text, std::string_view ending) {
    // The size check comes first, so substr never gets a start past the text: "a" against "ab" is
    // false at once.
    return text.size() >= ending.size() &&
           EqualNoCase(text.substr(text.size() - ending.size()), ending);
}

}  // namespace zendra
