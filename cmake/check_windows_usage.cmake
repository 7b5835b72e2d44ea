# Checks that the window program, asked for its usage as Windows programs are
# asked ("/?"), prints it and names itself as it is installed.
#
#   cmake -DRUN=wine-run.sh -DPROGRAM=Pacemark.EXE -DOUT=file -P check_windows_usage.cmake
#
# The answer goes to a file, not a pipe: a wine server that this run starts
# would hold a pipe open long after the program has ended.
execute_process(COMMAND ${RUN} ${PROGRAM} "/?" OUTPUT_FILE ${OUT} ERROR_FILE ${OUT}.err RESULT_VARIABLE rc TIMEOUT 120)
file(READ ${OUT} usage)
if(NOT rc EQUAL 0 OR NOT usage MATCHES "Usage: Pacemark\\.EXE \\[OPTIONS\\]" OR NOT usage MATCHES "--version")
  message(FATAL_ERROR "${PROGRAM} /? ended with ${rc} and printed:\n${usage}")
endif()
message(STATUS "${PROGRAM} /?:\n${usage}")
