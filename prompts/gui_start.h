// The start of a program with a window: what it says when there is no display to open one on,
// instead of Qt's abort, and the notices of Qt's start that it keeps to itself.
#pragma once

#include <string>
#include <string_view>

namespace zendra {

// Why Qt would find no display to open a window on, in a few words ("DISPLAY and WAYLAND_DISPLAY
// are not set"); empty when it would find one, or may (a platform that needs none, such as
// offscreen, or one this cannot tell about). platform is the value of a -platform option, empty
// without one (QT_QPA_PLATFORM is then read); displayOption whether a -display option was given.
std::string MissingDisplay(std::string_view platform = {}, bool displayOption = false);

// The line, with its line end, that program prints on standard error when there is no display
// for the reason why, ending with advice ("zendra-cvs works in a terminal").
std::string NoDisplayLine(std::string_view program, std::string_view why, std::string_view advice);

// Installs, for the rest of the process, the message handler of program's start:
// - Qt's notice that XDG_RUNTIME_DIR is not set (as for root) is not shown: Qt makes a folder of
//   its own and says so at every start;
// - when no platform can start, the program ends with status 1 after NoDisplayLine, instead of
//   Qt's abort;
// - with hold, the messages are held back until StartedUp(), so that those of a platform that
//   failed to start do not come before that one line.
void InstallStartHandler(std::string_view program, std::string_view advice, bool hold);

// The window system has started (the QApplication is made): the messages held back are shown
// now and the others as they come.
void StartedUp();

}  // namespace zendra
