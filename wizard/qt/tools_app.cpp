/*
 * Seeds the wizard core with the folder before DoModal shows the first page.
 */
#include "tools_app.h"

#include "tools_dlg.h"

void CToolsApp::InitInstance() {
    CToolsDlg dlg;
    dlg.Core().SetFolder(m_strFolder);
    dlg.DoModal();
}
