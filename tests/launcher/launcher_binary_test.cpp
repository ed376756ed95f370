// Checks how frontend is linked and what its installation contains, by
// reading the binaries' dynamic sections and installing into a scratch prefix.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "test.h"

namespace fs = std::filesystem;

namespace zendra::test {
namespace {

// Runs a tool with a plain environment and returns its standard output.
std::string capture(const std::string& program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& extraEnvironment = {}) {
    TempDir scratch;
    Launch launch;
    launch.program = program;
    launch.arguments = arguments;
    launch.environment = {"PATH=/usr/bin:/bin", "LC_ALL=C"};
    launch.environment.insert(launch.environment.end(), extraEnvironment.begin(),
                              extraEnvironment.end());
    launch.workDir = scratch.path();
    const Outcome outcome = runToEnd(launch);
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.exitCode, 0) << program << ": " << outcome.err;
    return outcome.out;
}

// Tag name -> values of an ELF file's dynamic section, as readelf shows them,
// e.g. "NEEDED" -> {"libc.so.6", ...}, "FLAGS_1" -> {"NOW PIE"}.
std::multimap<std::string, std::string> dynamicSection(const std::string& file) {
    std::multimap<std::string, std::string> entries;
    static const std::regex line(R"(^\s*0x[0-9a-f]+\s+\((\w+)\)\s+(.*?)\s*$)");
    static const std::regex bracketed(R"(\[(.*)\])");
    std::istringstream text(capture("/usr/bin/readelf", {"-d", "-W", file}));
    for (std::string row; std::getline(text, row);) {
        std::smatch match;
        if (!std::regex_match(row, match, line)) {
            continue;
        }
        std::string value = match[2];
        std::smatch inner;
        if (std::regex_search(value, inner, bracketed)) {
            value = inner[1];
        } else if (value.rfind("Flags: ", 0) == 0) {
            value = value.substr(7);
        }
        entries.emplace(match[1], value);
    }
    return entries;
}

std::vector<std::string> valuesOf(const std::multimap<std::string, std::string>& entries,
                                  const std::string& tag) {
    std::vector<std::string> values;
    auto [from, to] = entries.equal_range(tag);
    for (auto it = from; it != to; ++it) {
        values.push_back(it->second);
    }
    return values;
}

bool hasWord(const std::vector<std::string>& values, const std::string& word) {
    for (const std::string& value : values) {
        std::istringstream words(value);
        for (std::string w; words >> w;) {
            if (w == word) {
                return true;
            }
        }
    }
    return false;
}

// Names of the dynamic symbols a file uses from other objects.
std::set<std::string> undefinedSymbols(const std::string& file) {
    std::set<std::string> names;
    for (const DynamicSymbol& symbol : DynamicSymbols(file)) {
        if (!symbol.defined) {
            names.insert(symbol.name.substr(0, symbol.name.find('@')));
        }
    }
    return names;
}

TEST(FrontendBinary, BindsThePluginLibraryAtLoadTime) {
    // The probe stands in for frontend in the loader tests, so it must be
    // linked the same way.
    for (const std::string program : {ZENDRA_FRONTEND_PATH, ZENDRA_PROBE_PATH}) {
        SCOPED_TRACE(program);
        const auto entries = dynamicSection(program);
        const auto needed = valuesOf(entries, "NEEDED");
        EXPECT_NE(std::find(needed.begin(), needed.end(), "libZendraVAVUVI.so"), needed.end());
        EXPECT_TRUE(hasWord(valuesOf(entries, "FLAGS"), "BIND_NOW"));
        EXPECT_TRUE(hasWord(valuesOf(entries, "FLAGS_1"), "NOW"));
        // RUNPATH, unlike RPATH, lets LD_LIBRARY_PATH take precedence.
        EXPECT_EQ(
            valuesOf(entries, "RUNPATH"),
            std::vector<std::string>{std::string("$ORIGIN/") + ZENDRA_PLUGIN_DIR_FROM_FRONTEND});
        EXPECT_TRUE(valuesOf(entries, "RPATH").empty());
    }
}

TEST(FrontendBinary, NeedsNothingButThePluginQtCoreAndTheLanguageRuntime) {
    // Qt Core reads --help and --version and says when there is no display; the plug-in brings
    // it in anyway.
    const std::set<std::string> allowed = {"libZendraVAVUVI.so", "libQt6Core.so.6",
                                           "libstdc++.so.6",     "libm.so.6",
                                           "libgcc_s.so.1",      "libc.so.6"};
    for (const std::string& library : valuesOf(dynamicSection(ZENDRA_FRONTEND_PATH), "NEEDED")) {
        EXPECT_TRUE(allowed.count(library)) << "frontend needs " << library;
    }
    // The library is bound by the loader, never opened by frontend itself.
    const auto used = undefinedSymbols(ZENDRA_FRONTEND_PATH);
    EXPECT_TRUE(used.count("ZendraSccProperties"));
    for (const char* loaderCall : {"dlopen", "dlmopen", "dlsym", "dlvsym"}) {
        EXPECT_FALSE(used.count(loaderCall)) << loaderCall;
    }
}

// The library file a program would load, as the loader resolves it.
fs::path resolvedPlugin(const std::string& program) {
    const std::string listing = capture(program, {}, {"LD_TRACE_LOADED_OBJECTS=1"});
    static const std::regex line(R"(libZendraVAVUVI\.so => (\S+))");
    std::smatch match;
    if (!std::regex_search(listing, match, line)) {
        ADD_FAILURE() << "libZendraVAVUVI.so not resolved:\n" << listing;
        return {};
    }
    return fs::path(match[1].str());
}

TEST(FrontendInstall, BuildTreeFindsTheBuiltLibrary) {
    const fs::path found = resolvedPlugin(ZENDRA_FRONTEND_PATH);
    ASSERT_FALSE(found.empty());
    EXPECT_TRUE(fs::equivalent(found, ZENDRA_REAL_PLUGIN_PATH)) << found;
}

TEST(FrontendInstall, InstalledTreeIsCompleteAndFindsItsLibrary) {
    TempDir prefix;
    capture(ZENDRA_CMAKE_COMMAND,
            {"--install", ZENDRA_BUILD_DIR, "--prefix", prefix.path(), "--component", "frontend"});
    const fs::path root = prefix.path();

    const fs::path library = root / ZENDRA_PLUGIN_DIR / "libZendraVAVUVI.so";
    // In the package's own folder under libexec, not among the commands of bin/.
    const fs::path frontend = root / ZENDRA_FRONTEND_DIR / "frontend";
    ASSERT_TRUE(fs::is_regular_file(frontend));
    EXPECT_FALSE(fs::exists(root / "bin" / "frontend"));
    ASSERT_TRUE(fs::is_regular_file(library));
    const fs::path found = resolvedPlugin(frontend.string());
    ASSERT_FALSE(found.empty());
    EXPECT_TRUE(fs::equivalent(found, library)) << found;

    const auto entry =
        DesktopEntry((root / "share" / "applications" / "org.zendra.frontend.desktop").string());
    EXPECT_EQ(entry.count("Type") ? entry.at("Type") : "", "Application");
    EXPECT_EQ(entry.count("Comment") ? entry.at("Comment") : "", "Plug-in configuration UI agent");
    // The program by its full path under the prefix it was installed to.
    EXPECT_EQ(entry.count("Exec") ? entry.at("Exec") : "", frontend.string());
    EXPECT_FALSE(entry.count("Name") ? entry.at("Name").empty() : true);
    ASSERT_TRUE(entry.count("Icon"));
    for (const unsigned size : {256u, 48u, 32u, 16u}) {
        SCOPED_TRACE(size);
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const fs::path icon =
            root / "share" / "icons" / "hicolor" / folder / "apps" / (entry.at("Icon") + ".png");
        EXPECT_EQ(PngSize(icon.string()), (std::array<unsigned, 2>{size, size})) << icon;
    }
}

}  // namespace
}  // namespace zendra::test
