// Comparisons of names that ignore the letter case of ASCII letters; other bytes compare exactly.
#pragma once

#include <string_view>

namespace zendra {

bool EqualNoCase(std::string_view a, std::string_view b);
bool EndsWithNoCase(std::string_view text, std::string_view ending);

}  // namespace zendra
