# The Debian package zendra-cvs-tools, made by CPack's DEB generator from what `cmake --install`
# puts in place:
#   cmake --build build --target package   ->  build/zendra-cvs-tools_<version>-<release>_<arch>.deb
# A build configured with -DCMAKE_INSTALL_PREFIX=/usr lays out the package as Debian's own are
# (the plug-in under /usr/lib/<multiarch>/zendra-cvs-tools); any other prefix still gives a
# working package, with the plug-in under /usr/lib/zendra-cvs-tools.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zendra-cvs-tools)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(ZENDRA_PACKAGE_MAINTAINER "The Zendra CVS tools maintainers <maintainers@zendra.org>"
    CACHE STRING "Maintainer field of the Debian package: Name <address>")
set(CPACK_PACKAGE_CONTACT ${ZENDRA_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZENDRA_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "wizard to change the CVSROOT of CVS working copies and clean them")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${PROJECT_SOURCE_DIR}/data/package-description.txt)

# Debian's fields. The release counts packagings of one version; the package is not native.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
execute_process(COMMAND dpkg --print-architecture
    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_DEBIAN_FILE_NAME "${CPACK_PACKAGE_NAME}_${CPACK_PACKAGE_VERSION}-\
${CPACK_DEBIAN_PACKAGE_RELEASE}_${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}.deb")
# Where the package lands; tests/package reads it from there.
set(ZENDRA_PACKAGE_FILE ${PROJECT_BINARY_DIR}/${CPACK_DEBIAN_FILE_NAME})
set(CPACK_DEBIAN_PACKAGE_SECTION vcs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries the programs link, as dpkg-shlibdeps finds them (Qt, the C++ runtime), and the
# fonts the wizard draws with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
# zendra-cvs's bash completion takes bash-completion's helpers, where it is loaded, to keep a
# root's colons inside its word.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cvs")

set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Once the tree is staged: man pages compressed, and the Debian changelog beside the copyright.
execute_process(COMMAND date -u -R -d "${ZENDRA_RELEASE_DATE} 12:00"
    OUTPUT_VARIABLE ZENDRA_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
configure_file(${PROJECT_SOURCE_DIR}/data/changelog.Debian.in
    ${PROJECT_BINARY_DIR}/packaging/changelog.Debian @ONLY)
# CPack hands the scripts the variables whose names begin with CPACK_.
set(CPACK_ZENDRA_CHANGELOG ${PROJECT_BINARY_DIR}/packaging/changelog.Debian)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianTree.cmake)

include(CPack)
