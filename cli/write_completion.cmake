# Writes the completion script of zendra-cvs for one shell: cmake -DPROGRAM=zendra-cvs
# -DSHELL_NAME=bash -DOUTPUT=file -P write_completion.cmake
execute_process(COMMAND ${PROGRAM} --print-completion ${SHELL_NAME}
    OUTPUT_FILE ${OUTPUT}.new RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE ${OUTPUT}.new)
    message(FATAL_ERROR "${PROGRAM} --print-completion ${SHELL_NAME} failed: ${status}")
endif()
file(RENAME ${OUTPUT}.new ${OUTPUT})
