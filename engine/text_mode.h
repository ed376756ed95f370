// The text form of Root files: a CR LF pair read counts as a line feed, and a line feed is
// written as CR LF, so that working copies made on Windows and elsewhere read alike.
#pragma once

#include <string>
#include <string_view>

namespace zendra {

// Text as read: every CR LF pair becomes a line feed.
std::string FromTextMode(std::string raw);
// Text as written: every line feed goes out as CR LF.
std::string ToTextMode(std::string_view text);

}  // namespace zendra
