# Cross build for 64-bit Windows with Debian's mingw-w64 (POSIX threads, so
# std::thread works): the toolchain Qt for Windows is built with, plus the
# project's own definitions. The project links the C and C++ runtimes
# statically into the programs that do not load Qt (CMakeLists.txt). Tests
# run under wine.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-qt.cmake)
# Wide APIs by default, and the C99 printf family (%zu, and the same digits
# as on Linux) rather than the system's.
add_compile_definitions(UNICODE _UNICODE __USE_MINGW_ANSI_STDIO=1)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
