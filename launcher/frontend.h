// frontend: opens the configuration interface of the source-control plug-in.
#pragma once

#include "app_base.h"

class CFrontendApp : public CAppBase {
public:
    constexpr CFrontendApp() = default;

    bool InitInstance() override;
};

// The one application object, built before main() and destroyed after it.
extern CFrontendApp theApp;
