// The resources of ZendraDUZozova.exe (ZendraDUZozova.rc) and the ids of the wizard's controls.
#pragma once

#define IDS_ABOUTBOX 101
#define IDD_ZENDRADUZOZOVA_DIALOG 102
#define IDR_MAINFRAME 128
#define IDB_HEADER 133

// The template's buttons.
#define IDC_EXIT 1002
#define IDC_BACK 1006
#define IDC_NEXT 1007
// The page controls' ids are in the pages' tables (wizard_pages.h).

// The system menu's About item.
#define IDM_ABOUTBOX 16
