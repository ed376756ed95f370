# Run by CPack once the package's tree is staged (CPACK_PRE_BUILD_SCRIPTS): makes it a Debian
# tree. Man pages are compressed, as Debian keeps them, whichever part of the project installed
# them, a section with a suffix too (frontend.1zendra); the Debian changelog joins the copyright
# file; the programs and libraries, already stripped (CPACK_STRIP_FILES), lose the compiler's
# notes as well.
file(GLOB_RECURSE objects LIST_DIRECTORIES false
    "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*" "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/libexec/*"
    "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.so")
foreach(object IN LISTS objects)
    execute_process(COMMAND strip --remove-section=.comment --remove-section=.note ${object}
        COMMAND_ERROR_IS_FATAL ANY)
endforeach()

file(GLOB_RECURSE pages LIST_DIRECTORIES false
    "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man*/*.[1-9]"
    "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man*/*.[1-9][a-z]*")
foreach(page IN LISTS pages)
    execute_process(COMMAND gzip -9nf ${page} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

file(GLOB docs LIST_DIRECTORIES true
    "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/${CPACK_PACKAGE_NAME}")
foreach(doc IN LISTS docs)
    file(COPY_FILE ${CPACK_ZENDRA_CHANGELOG} ${doc}/changelog.Debian)
    execute_process(COMMAND gzip -9nf ${doc}/changelog.Debian COMMAND_ERROR_IS_FATAL ANY)
endforeach()
