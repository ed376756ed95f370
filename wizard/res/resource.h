// The wizard's resources: the text of its window menu's About item, and where its images lie
// among the program's Qt resources.
#pragma once

// The About item of the window menu.
inline constexpr const char* kIdsAboutBox = "&About ZendraDUZozova...";

// The header picture (76 x 66, 256 colours) and the icon's images.
inline constexpr const char* kHeaderBitmapPath = ":/header.bmp";
inline constexpr const char* kIcon32Path = ":/icon-32.png";
inline constexpr const char* kIcon16Path = ":/icon-16.png";
