# What a build for Windows needs beside the build for Linux; included by the top CMakeLists.txt.
#
# Without a Qt 6 for Windows, the engine, zendra-cvs and their tests are built; with one, the
# wizard and its tests too. GoogleTest and CLI11 come from Debian's packages of the build machine
# when they are not installed for Windows: GoogleTest's sources (package googletest) are built
# here, CLI11's headers (package libcli11-dev) are used as they are.

# The Win32 API of Windows 7 and later, without the parts of windows.h that no file here uses.
add_compile_definitions(_WIN32_WINNT=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX)

find_package(Qt6 6.4 QUIET COMPONENTS Core Gui Widgets)
if(NOT Qt6_FOUND)
    message(STATUS "No Qt 6 for Windows: building the engine, zendra-cvs and their tests only")
endif()

if(BUILD_TESTING)
    find_package(GTest QUIET)
    if(NOT GTest_FOUND)
        set(ZENDRA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
        set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
        set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
        # Its own code, built with its own warnings: ours alone are held to zero.
        set(saved_warning_as_error ${CMAKE_COMPILE_WARNING_AS_ERROR})
        set(CMAKE_COMPILE_WARNING_AS_ERROR OFF)
        add_subdirectory(${ZENDRA_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
        set(CMAKE_COMPILE_WARNING_AS_ERROR ${saved_warning_as_error})
    endif()
    # The cases are listed when the tests run, not when they are built: a cross build needs no
    # Wine until ctest.
    if(CMAKE_CROSSCOMPILING)
        set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
    endif()
endif()

find_package(CLI11 QUIET)
if(NOT CLI11_FOUND)
    # Header-only: its headers are copied apart, so that no other header of the build machine
    # comes into the include path with them.
    find_path(ZENDRA_CLI11_INCLUDE CLI/CLI.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    file(COPY ${ZENDRA_CLI11_INCLUDE}/CLI DESTINATION ${CMAKE_BINARY_DIR}/cli11/include)
    add_library(CLI11::CLI11 INTERFACE IMPORTED GLOBAL)
    set_target_properties(CLI11::CLI11 PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES ${CMAKE_BINARY_DIR}/cli11/include)
endif()
