#include "tools_app.h"

#include "tools_dlg.h"

void CToolsApp::InitInstance() {
    CToolsDlg dlg;
    dlg.Core().m_strFolder = m_strFolder;
    dlg.DoModal();
}
