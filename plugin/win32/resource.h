// The resources of ZendraVAVUVI.dll: the settings dialog and its controls.
#pragma once

#define IDD_SETTINGS 100

#define IDC_PROGRAM 1001
#define IDC_BROWSE 1002
#define IDC_ROOT 1003
#define IDC_COMPRESSION 1004
#define IDC_READ_ONLY 1005
