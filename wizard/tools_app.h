// The application object of ZendraDUZozova.
#pragma once

class CToolsApp {
public:
    // Runs the wizard dialog modally; the program ends when it returns. Always false.
    bool InitInstance();
};

extern CToolsApp theApp;
