# Writes the completion script of zendra-cvs for one shell: cmake -DPROGRAM=zendra-cvs
# -DSHELL_NAME=bash -DOUTPUT=file -P write_completion.cmake. The file's folder is made when it is
# not there: no generator makes it for a command that runs after the link.
get_filename_component(folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
# A copy of the program is run, not the program just linked: while any process of a parallel build
# still holds the linker's output open for writing (a child forked meanwhile keeps its
# descriptors), the system refuses to run it ("Text file busy").
set(program ${OUTPUT}.program)
file(COPY_FILE ${PROGRAM} ${program})
execute_process(COMMAND ${program} --print-completion ${SHELL_NAME}
    OUTPUT_FILE ${OUTPUT}.new RESULT_VARIABLE status)
file(REMOVE ${program})
if(NOT status EQUAL 0)
    file(REMOVE ${OUTPUT}.new)
    message(FATAL_ERROR "${PROGRAM} --print-completion ${SHELL_NAME} failed: ${status}")
endif()
file(RENAME ${OUTPUT}.new ${OUTPUT})
