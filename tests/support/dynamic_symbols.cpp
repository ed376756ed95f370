/*
 * Runs readelf on file to list its dynamic symbol table, throws when readelf does not exit with 0,
 * and turns each table row into a DynamicSymbol.
 */
#include "dynamic_symbols.h"

#include <sstream>
#include <stdexcept>

#include "child_process.h"

namespace zendra::test {

std::vector<DynamicSymbol> DynamicSymbols(const std::string& file) {
    Launch launch;
    launch.program = "/usr/bin/readelf";
    launch.arguments = {"--dyn-syms", "-W", file};
    // LC_ALL=C keeps the header words, such as "Ndx", in a fixed form; nothing else is inherited.
    launch.environment = {"LC_ALL=C"};
    const Outcome outcome = runToEnd(launch);
    // An exit code of nothing, as for a killed readelf, also throws.
    if (outcome.exitCode != 0) throw std::runtime_error("readelf " + file + ": " + outcome.err);

    // Num: Value Size Type Bind Vis Ndx Name
    std::vector<DynamicSymbol> symbols;
    std::istringstream text(outcome.out);
    for (std::string row; std::getline(text, row);) {
        std::istringstream fields(row);
        std::vector<std::string> f;
        for (std::string field; fields >> field;)
            f.push_back(field);
        // Rows with fewer than 8 fields, and the header row, are skipped. Example: "5: 0 0 FUNC
        // GLOBAL DEFAULT UND puts" gives name puts, binding GLOBAL and false, since Ndx is UND.
        if (f.size() >= 8 && f[6] != "Ndx") symbols.push_back({f[7], f[4], f[6] != "UND"});
    }
    return symbols;
}

}  // namespace zendra::test
