// The wizard's resources: the text of its window menu's About item, and where its images lie
// among the program's Qt resources.
#pragma once

// The About item of the window menu.
inline constexpr const char* kIdsAboutBox = "&About ZendraDUZozova...";

// The header picture (76 x 66, 256 colours; 152 x 132 for high-density screens) and the icon's
// images, 16 to 256 pixels.
inline constexpr const char* kHeaderBitmapPath = ":/header.bmp";
inline constexpr const char* kHeaderBitmap2xPath = ":/header@2x.png";
inline constexpr const char* kIcon256Path = ":/icon-256.png";
inline constexpr const char* kIcon48Path = ":/icon-48.png";
inline constexpr const char* kIcon32Path = ":/icon-32.png";
inline constexpr const char* kIcon16Path = ":/icon-16.png";
