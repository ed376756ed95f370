// Resource ids of ZendraDUZozova and the texts of its string table.
#pragma once

// Dialog template of the wizard (ZendraDUZozova.ui).
inline constexpr int IDD_ZENDRADUZOZOVA_DIALOG = 102;
// Icon group: icon-16.png, icon-32.png, icon-48.png and icon-256.png.
inline constexpr int IDR_MAINFRAME = 128;
// Header picture: header.bmp, 76 x 66, 256 colours; header@2x.png, 152 x 132, for high-density
// screens.
inline constexpr int IDB_HEADER = 133;
// String table entry: the About item of the window menu.
inline constexpr int IDS_ABOUTBOX = 101;
// Command of the About item.
inline constexpr int IDM_ABOUTBOX = 16;

// The string table's only entry.
inline constexpr const char* kIdsAboutBox = "&About ZendraDUZozova...";

// Where the images lie among the program's Qt resources.
inline constexpr const char* kHeaderBitmapPath = ":/header.bmp";
inline constexpr const char* kHeaderBitmap2xPath = ":/header@2x.png";
inline constexpr const char* kIcon256Path = ":/icon-256.png";
inline constexpr const char* kIcon48Path = ":/icon-48.png";
inline constexpr const char* kIcon32Path = ":/icon-32.png";
inline constexpr const char* kIcon16Path = ":/icon-16.png";
