# Install rules and the Debian package. The resources the programs read are
# compiled in; what is installed here is for the desktop and the shell: the
# menu entry, the icon, the manual pages and the completion.
include(GNUInstallDirs)

set(PACEMARK_MAINTAINER "Pacemark maintainers <maintainers@pacemark.example>"
    CACHE STRING "The package maintainer, as Debian writes it")

# The window exists only where Qt does (a Windows cross build has the CLI alone).
set(pm_programs pacemark-cli)
if(TARGET pacemark)
  list(APPEND pm_programs pacemark)
endif()
install(TARGETS ${pm_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The CLI's printing helpers, where PACEMARK_HELPER_DIR points from bin/.
if(CLI_HELPERS)
  install(TARGETS ${CLI_HELPERS} RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/pacemark)
endif()
if(PACEMARK_STATIC_CLI)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian/pacemark
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides)
endif()

set(pkg ${CMAKE_SOURCE_DIR}/packaging)
set(PACEMARK_ICON_SIZES 16 22 24 32 48 64 128 256)
# The desktop entry is named by the program's reverse-DNS id, which the
# AppStream metainfo for software centres carries too; the metainfo's
# release is the change log's latest.
set(PACEMARK_APP_ID example.pacemark.Pacemark)
install(FILES ${pkg}/${PACEMARK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
file(STRINGS ${pkg}/changelog pm_release_line LIMIT_COUNT 1)
string(REGEX MATCH "\\(([^)]+)\\)" pm_release_version "${pm_release_line}")
set(PACEMARK_RELEASE_VERSION ${CMAKE_MATCH_1})
file(STRINGS ${pkg}/changelog pm_trailer REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX MATCH ">  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+)" pm_matched "${pm_trailer}")
set(pm_day ${CMAKE_MATCH_1})
set(pm_month_name ${CMAKE_MATCH_2})
set(pm_year ${CMAKE_MATCH_3})
set(pm_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND pm_months "${pm_month_name}" pm_month)
if(NOT PACEMARK_RELEASE_VERSION OR pm_month LESS 0 OR NOT pm_year)
  message(FATAL_ERROR "packaging/changelog: no version or date in its latest entry")
endif()
if(NOT PACEMARK_RELEASE_VERSION STREQUAL PROJECT_VERSION)
  message(WARNING "packaging/changelog's latest entry is ${PACEMARK_RELEASE_VERSION}, the project ${PROJECT_VERSION}")
endif()
math(EXPR pm_month "${pm_month} + 1")
if(pm_month LESS 10)
  set(pm_month 0${pm_month})
endif()
if(pm_day LESS 10)
  set(pm_day 0${pm_day})
endif()
set(PACEMARK_RELEASE_DATE "${pm_year}-${pm_month}-${pm_day}")
configure_file(${pkg}/appstream/${PACEMARK_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/${PACEMARK_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${PACEMARK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${pkg}/icons/pacemark.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN LISTS PACEMARK_ICON_SIZES)
  install(FILES ${pkg}/icons/pacemark-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME pacemark.png)
endforeach()
install(FILES ${pkg}/bash-completion/pacemark-cli DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${pkg}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pacemark)

# Manual pages and the change log go in compressed, without names or times in
# the gzip header so the package is the same from one build to the next.
# The date follows SOURCE_DATE_EPOCH when it is set.
string(TIMESTAMP PACEMARK_MAN_DATE "%Y-%m-%d" UTC)
set(gz_outputs)
foreach(page pacemark pacemark-cli)
  configure_file(${pkg}/man/${page}.1.in ${CMAKE_BINARY_DIR}/man/${page}.1 @ONLY)
  list(APPEND gz_outputs ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.1.gz
                     COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/man/${page}.1
                     DEPENDS ${CMAKE_BINARY_DIR}/man/${page}.1 VERBATIM)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
configure_file(${pkg}/changelog ${CMAKE_BINARY_DIR}/doc/changelog COPYONLY)
list(APPEND gz_outputs ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
                   COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/doc/changelog
                   DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog VERBATIM)
install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pacemark)
add_custom_target(compressed_docs ALL DEPENDS ${gz_outputs})

# ---------------------------------------------------------------- package
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pacemark)
set(CPACK_PACKAGE_VENDOR "Quillrock")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${PACEMARK_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "reader and printer of daily horse-racing handicapping reports")
# Debian shows the long description as written: lines of at most 80.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Pacemark reads the handicapping reports delivered in one daily data file,"
  "lists them by report type and racetrack, shows the one picked and prints"
  "the checked ones, through the printer driver or as PCL sent raw to a PCL"
  "printer. It also prints a post-time schedule of the day's races, re-prices"
  "a report's odds after scratches and keeps archives of report texts."
  ""
  "The package holds the desktop program pacemark and pacemark-cli, the same"
  "engine without windows, for scripts.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the libraries do not name: the font that stands in for "Courier New",
# and the one the menus, the text view and the box characters are drawn in
# (without it a minimal system draws the menus in a fixed font).
# (The X11 display plugin comes with libqt6gui6 and the CUPS print plugin with
# libqt6printsupport6, both named by the libraries.)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-noto-mono")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
