# ZendraVAVUVI.dll: the stand-in plug-in on the Win32 API (the -A functions). It exports
# ZendraSccProperties by name and nothing else; its settings dialog is a template of
# ZendraVAVUVI.rc, its settings are kept in the current user's registry. Included from
# plugin/CMakeLists.txt in a build for Windows.
add_library(zendra_scc_win32 STATIC
    win32/settings_store.cpp
    win32/settings_store.h
)
target_include_directories(zendra_scc_win32 PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/win32)
# The path rules and the case helper of the engine's CVSROOT parser: the same drives and letters.
target_link_libraries(zendra_scc_win32 PUBLIC zendra_scc_rules PRIVATE cvsroot)

add_library(ZendraVAVUVI SHARED
    include/ZendraVAVUVI.h
    win32/resource.h
    win32/scc_properties.cpp
    win32/ZendraVAVUVI.rc
)
# ZendraVAVUVI.dll beside the programs, with its import library libZendraVAVUVI.dll.a, which
# frontend links to. The C++ runtime is linked in: the library needs nothing but Windows' own.
set_target_properties(ZendraVAVUVI PROPERTIES
    PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${ZENDRA_BUILD_BINDIR}
)
target_compile_definitions(ZendraVAVUVI PRIVATE ZENDRA_VAVUVI_BUILDING)
target_include_directories(ZendraVAVUVI PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/win32)
target_link_libraries(ZendraVAVUVI PRIVATE zendra_scc_win32 zendra_version comdlg32)
target_link_options(ZendraVAVUVI PRIVATE -static)

install(TARGETS ZendraVAVUVI RUNTIME DESTINATION . COMPONENT frontend)
