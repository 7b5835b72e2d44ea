# The window program for Windows: Pacemark.EXE as a window (GUI subsystem)
# program with the project's icon and a version resource, the CLI with the
# same, and the files the installer takes: the programs, the Qt DLLs and
# plugins they load, and the compiler's runtime DLLs.
#
# Included from the top-level CMakeLists.txt on Windows after the targets
# are made.

find_program(PM_CONVERT convert REQUIRED)  # ImageMagick: the PNGs into one .ico
set(PM_ICO ${CMAKE_BINARY_DIR}/pacemark.ico)
set(PM_ICON_PNGS "")
foreach(size 16 24 32 48 64 128 256)
  list(APPEND PM_ICON_PNGS ${CMAKE_SOURCE_DIR}/packaging/icons/pacemark-${size}.png)
endforeach()
add_custom_command(OUTPUT ${PM_ICO}
  COMMAND ${PM_CONVERT} ${PM_ICON_PNGS} ${PM_ICO}
  DEPENDS ${PM_ICON_PNGS}
  COMMENT "Making the Windows icon")
add_custom_target(pm_windows_icon DEPENDS ${PM_ICO})

# The copyright line, as the Debian copyright file states it.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/copyright pm_copyright REGEX "^Copyright: " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright: *" "Copyright (C) " PM_COPYRIGHT "${pm_copyright}")
if(NOT PM_COPYRIGHT)
  message(FATAL_ERROR "packaging/copyright names no copyright holder")
endif()
set(PM_VERSION4 ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)

# pm_windows_resource(TARGET FILE DESCRIPTION): the icon, the version and the
# application manifest.
function(pm_windows_resource target file description)
  set(PM_NAME ${target})
  set(PM_FILE ${file})
  set(PM_DESCRIPTION ${description})
  set(PM_MANIFEST ${CMAKE_BINARY_DIR}/generated/${target}.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/pacemark.manifest ${PM_MANIFEST} @ONLY)
  set(rc ${CMAKE_BINARY_DIR}/generated/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/pacemark.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${PM_ICO};${PM_MANIFEST}")
  add_dependencies(${target} pm_windows_icon)
endfunction()

pm_windows_resource(pacemark-cli pacemark-cli.exe "Pacemark command line")

if(TARGET pacemark)
  set_target_properties(pacemark PROPERTIES OUTPUT_NAME Pacemark SUFFIX .EXE WIN32_EXECUTABLE ON
    PM_SHARED_RUNTIME ON)
  target_sources(pacemark PRIVATE src/platform/windows/console.cpp)
  pm_windows_resource(pacemark Pacemark.EXE "Pacemark")

  # What the installer puts into the Exec folder: cmake --install into a
  # folder of its own.
  install(TARGETS pacemark pacemark-cli RUNTIME DESTINATION .)
  foreach(m Core Gui Widgets PrintSupport)
    install(FILES $<TARGET_FILE:Qt6::${m}> DESTINATION .)
  endforeach()
  install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
  install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
  install(FILES $<TARGET_FILE:Qt6::QICOPlugin> DESTINATION imageformats)
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "the compiler's ${dll} is not found")
    endif()
    install(FILES ${path} DESTINATION .)
    get_filename_component(dir ${path} DIRECTORY)
    list(APPEND PM_RUNTIME_DIRS ${dir})
  endforeach()
  get_target_property(qt_core Qt6::Core IMPORTED_LOCATION_RELEASE)
  if(NOT qt_core)
    get_target_property(qt_core Qt6::Core IMPORTED_LOCATION)
  endif()
  get_filename_component(dir ${qt_core} DIRECTORY)
  list(APPEND PM_RUNTIME_DIRS ${dir})
  list(REMOVE_DUPLICATES PM_RUNTIME_DIRS)
  # The folders a program in the build tree finds its DLLs in (for WINEPATH).
  file(WRITE ${CMAKE_BINARY_DIR}/runtime_dirs.txt "${PM_RUNTIME_DIRS}\n")
endif()
