// The dynamic symbol table of a built program or library, for the tests of how they are linked.
#pragma once

#include <string>
#include <vector>

namespace zendra::test {

struct DynamicSymbol {
    // With its version as readelf shows it, as in "memcpy@GLIBC_2.14".
    std::string name;
    std::string binding;   // LOCAL, GLOBAL, WEAK, ...
    bool defined = false;  // false: the file takes it from another object
};

// The file's dynamic symbols, read with readelf; throws std::runtime_error when that fails.
std::vector<DynamicSymbol> DynamicSymbols(const std::string& file);

}  // namespace zendra::test
