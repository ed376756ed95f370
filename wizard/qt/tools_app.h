// The application object of ZendraDUZozova: main makes one once Qt has started, with the folder
// its command line names.
#pragma once

#include <string>
#include <utility>

class CToolsApp {
public:
    explicit CToolsApp(std::string folder) : m_strFolder(std::move(folder)) {}

    // Runs the wizard dialog modally; the program ends when it returns.
    void InitInstance();

private:
    // The folder named on the command line, which the first page shows filled in; bytes.
    std::string m_strFolder;
};
