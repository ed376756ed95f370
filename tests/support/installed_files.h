// Readers of the files an installation holds, for the tests of what `cmake --install` and the
// package put in place.
#pragma once

#include <array>
#include <map>
#include <string>

namespace zendra::test {

// A PNG file's width and height from its header; {0, 0} when it is no PNG.
std::array<unsigned, 2> PngSize(const std::string& file);

// The keys of a desktop entry's [Desktop Entry] group, comments left out.
std::map<std::string, std::string> DesktopEntry(const std::string& file);

}  // namespace zendra::test
