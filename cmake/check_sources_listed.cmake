# Fails when a source file of the project is in no target (and a test script
# in no test) of the full POSIX build: the lists in CMakeLists.txt name every
# file, so a new one is added there on purpose.
#   ROOT    the source folder
#   LISTED  a file holding the build's sources, as a CMake list
#   BENCH   whether the benchmarks are configured
file(GLOB_RECURSE found RELATIVE ${ROOT}
  ${ROOT}/src/*.cpp ${ROOT}/tests/*.cpp ${ROOT}/bench/*.cpp ${ROOT}/tools/*.cpp ${ROOT}/tests/integration/test_*.sh)
# Windows' own files are built by the Windows build only.
list(FILTER found EXCLUDE REGEX "^(src|tests)/platform/windows/")
list(FILTER found EXCLUDE REGEX "^tests/windows/")
list(FILTER found EXCLUDE REGEX "_windows\\.cpp$")
if(NOT BENCH)
  list(FILTER found EXCLUDE REGEX "^bench/")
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
