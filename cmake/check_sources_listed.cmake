# Fails when a source file of the project is in no target (and a test script
# in no test) of the build: the lists in CMakeLists.txt name every file.
#   ROOT    the source folder
#   LISTED  a file holding the build's sources, as a CMake list
#   OS      posix or windows: the other system's adapters are not built here
file(GLOB_RECURSE found RELATIVE ${ROOT}
  ${ROOT}/src/*.cpp ${ROOT}/tests/*.cpp ${ROOT}/bench/*.cpp ${ROOT}/tools/*.cpp ${ROOT}/tests/integration/test_*.sh)
if(OS STREQUAL "posix")
  list(FILTER found EXCLUDE REGEX "^(src|tests)/platform/windows/")
else()
  list(FILTER found EXCLUDE REGEX "^(src|tests)/platform/posix/")
endif()
file(READ ${LISTED} listed)
set(relative)
foreach(f ${listed})
  string(REPLACE "${ROOT}/" "" f "${f}")
  list(APPEND relative "${f}")
endforeach()
set(missing)
foreach(f ${found})
  list(FIND relative "${f}" at)
  if(at EQUAL -1)
    list(APPEND missing "${f}")
  endif()
endforeach()
if(missing)
  string(REPLACE ";" "\n  " missing "${missing}")
  message(FATAL_ERROR "not named in CMakeLists.txt:\n  ${missing}")
endif()
list(LENGTH found n)
message(STATUS "all ${n} source files are named in CMakeLists.txt")
