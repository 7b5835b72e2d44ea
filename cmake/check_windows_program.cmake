# Checks what the system's loader and Explorer read of a Windows program
# before it runs: the application manifest (with the user's rights, the
# current common controls, per-monitor DPI awareness, the systems it knows)
# and the copyright of its version resource.
#
#   cmake -DPYTHON=python3 -DWINFILE=tests/windows/winfile.py -DPROGRAM=x.exe
#         -DCOPYRIGHT="Copyright (C) ..." -P check_windows_program.cmake
execute_process(COMMAND ${PYTHON} ${WINFILE} manifest ${PROGRAM}
  OUTPUT_VARIABLE manifest ERROR_VARIABLE error RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM}: ${error}")
endif()
set(want "execution-level=asInvoker\ndpi-awareness=PerMonitorV2\ncommon-controls=6.0.0.0\nsupported-os=4\n")
if(NOT manifest STREQUAL want)
  message(FATAL_ERROR "${PROGRAM}: the manifest declares\n${manifest}not\n${want}")
endif()
execute_process(COMMAND ${PYTHON} ${WINFILE} version ${PROGRAM}
  OUTPUT_VARIABLE version RESULT_VARIABLE rc)
string(FIND "${version}" "\nLegalCopyright=${COPYRIGHT}\n" at)
if(NOT rc EQUAL 0 OR at LESS 0)
  message(FATAL_ERROR "${PROGRAM}: no \"${COPYRIGHT}\" in its version resource:\n${version}")
endif()
message(STATUS "${PROGRAM}: ${manifest}")
