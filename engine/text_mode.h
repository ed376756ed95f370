// The text form of Root files: a CR LF pair read counts as a line feed, so that working copies
// made on Windows and elsewhere read alike.
#pragma once

#include <string>

namespace zendra {

// Text as read: every CR LF pair becomes a line feed.
std::string FromTextMode(std::string raw);

}  // namespace zendra
