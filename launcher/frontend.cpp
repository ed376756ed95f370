#include "frontend.h"

#include "ZendraVAVUVI.h"

CFrontendApp theApp;

bool CFrontendApp::InitInstance() {
    // The plug-in shows its own interface and returns once it is closed.
    // Whether the user confirmed or cancelled is the plug-in's business.
    ZendraSccProperties();

    // Nothing is left to do: there is no window and no event loop.
    return false;
}
