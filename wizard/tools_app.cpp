/*
 * Holds the application object, whose InitInstance runs the wizard dialog modally to its end.
 */
#include "tools_app.h"

#include "tools_dlg.h"

CToolsApp theApp;

bool CToolsApp::InitInstance() {
    CToolsDlg dlg;
    dlg.DoModal();
    return false;
}
