// The application object of ZendraDUZozova.
#pragma once

#include <string>

class CToolsApp {
public:
    // Runs the wizard dialog modally; the program ends when it returns. Always false.
    bool InitInstance();

    // The folder named on the command line, which the first page shows filled in; bytes.
    std::string m_strFolder;
};

extern CToolsApp theApp;
