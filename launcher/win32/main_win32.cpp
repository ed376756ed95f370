// frontend.exe: ZendraVAVUVI.dll is bound when the program is loaded (its import library), so that
// without the library or its export the system's loader refuses to start it and no code here
// runs. The command line is ignored; the program ends with 0 whatever the plug-in answers.
#include <windows.h>

#include "frontend.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Neither critical-error boxes nor boxes for a missing file, while the plug-in runs too.
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    theApp.InitInstance();
    return 0;
}
