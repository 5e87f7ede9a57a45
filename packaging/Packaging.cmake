# What a Debian system expects beside the two programs (manuals, completion, desktop entry,
# metainfo, icon, copyright and changelog), and the two Debian packages that `make package`
# builds with CPack: component "window" is the package velmaris, "cli" is velmaris-cli.
set(packaging_source ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_binary ${PROJECT_BINARY_DIR}/packaging)
set(VELMARIS_CONTACT "Velmaris developers <developers@velmaris.org>")

# The release date is the latest changelog entry's, and SOURCE_DATE_EPOCH of every generated
# file, so that a rebuild gives the same bytes.
file(STRINGS ${packaging_source}/changelog.in changelog_trailer REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- [^>]*>  " "" changelog_date "${changelog_trailer}")
execute_process(COMMAND date -u -d "${changelog_date}" +%s
  OUTPUT_VARIABLE VELMARIS_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND date -u -d "@${VELMARIS_RELEASE_EPOCH}" +%Y-%m-%d
  OUTPUT_VARIABLE VELMARIS_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

configure_file(${packaging_source}/org.velmaris.Velmaris.metainfo.xml.in
  ${packaging_binary}/org.velmaris.Velmaris.metainfo.xml @ONLY)
configure_file(${packaging_source}/changelog.in ${packaging_binary}/changelog.Debian @ONLY)
foreach(page IN ITEMS velmaris velmaris-cli)
  configure_file(${PROJECT_SOURCE_DIR}/docs/${page}.1.rst ${packaging_binary}/${page}.1.rst @ONLY)
endforeach()

find_program(GZIP_PROGRAM gzip REQUIRED)
add_custom_command(OUTPUT ${packaging_binary}/changelog.Debian.gz
  COMMAND ${GZIP_PROGRAM} -9n -c changelog.Debian > changelog.Debian.gz
  DEPENDS ${packaging_binary}/changelog.Debian
  WORKING_DIRECTORY ${packaging_binary} VERBATIM)
set(packaging_outputs ${packaging_binary}/changelog.Debian.gz)

# The manuals, in the release build only: rst2man makes each from its source in docs/.
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND VELMARIS_BUILD_CLI AND VELMARIS_BUILD_UI)
  find_program(RST2MAN_PROGRAM NAMES rst2man rst2man.py REQUIRED)
  foreach(page IN ITEMS velmaris velmaris-cli)
    add_custom_command(OUTPUT ${packaging_binary}/${page}.1.gz
      COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 SOURCE_DATE_EPOCH=${VELMARIS_RELEASE_EPOCH}
        ${RST2MAN_PROGRAM} --halt=warning ${page}.1.rst ${page}.1
      COMMAND ${GZIP_PROGRAM} -9n -f ${page}.1
      DEPENDS ${packaging_binary}/${page}.1.rst
      WORKING_DIRECTORY ${packaging_binary} VERBATIM)
  endforeach()
  list(APPEND packaging_outputs ${packaging_binary}/velmaris-cli.1.gz ${packaging_binary}/velmaris.1.gz)
  install(FILES ${packaging_binary}/velmaris.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT window)
  install(FILES ${packaging_binary}/velmaris-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
endif()
add_custom_target(velmaris_packaging_files ALL DEPENDS ${packaging_outputs})

if(VELMARIS_BUILD_UI)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/org.velmaris.Velmaris.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT window)
  install(FILES ${packaging_binary}/org.velmaris.Velmaris.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT window)
  # One size only, the icon's own: no scaled copies.
  install(FILES ${PROJECT_SOURCE_DIR}/resources/velmaris.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps
    RENAME org.velmaris.Velmaris.png COMPONENT window)
endif()
if(VELMARIS_BUILD_CLI)
  install(FILES ${packaging_source}/velmaris-cli.bash
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME velmaris-cli COMPONENT cli)
  # velmaris-cli(1) names it for the JSON's fields.
  install(FILES ${PROJECT_SOURCE_DIR}/docs/json.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmaris-cli
    COMPONENT cli)
endif()
foreach(package_component IN ITEMS window:velmaris cli:velmaris-cli)
  string(REPLACE ":" ";" pair ${package_component})
  list(GET pair 0 component)
  list(GET pair 1 package)
  install(FILES ${packaging_source}/copyright ${packaging_binary}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmaris)
set(CPACK_PACKAGE_VENDOR "Velmaris developers")
set(CPACK_PACKAGE_CONTACT ${VELMARIS_CONTACT})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL window cli)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VELMARIS_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME velmaris)
set(CPACK_DEBIAN_CLI_PACKAGE_NAME velmaris-cli)
# The report's tab columns need Liberation Sans, and the pictures of control bytes a font that has
# them (FreeSans), which Qt falls back to; Help > Content falls back to xdg-open.
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "fonts-liberation, fonts-freefont-ttf")
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_WINDOW_DESCRIPTION "compare a master WAV file with its copy, in a window
Velmaris compares a master WAV file with its copy sample by sample and
reports how far they differ: the formats and header faults of both files,
the samples that differ after lining both up at their first non-zero frame,
and the non-zero samples beyond the compared part.
.
This package holds the window program.")
set(CPACK_DEBIAN_CLI_DESCRIPTION "compare a master WAV file with its copy, from a shell
Velmaris compares a master WAV file with its copy sample by sample and
reports how far they differ: the formats and header faults of both files,
the samples that differ after lining both up at their first non-zero frame,
and the non-zero samples beyond the compared part.
.
This package holds velmaris-cli, for scripts and whole folders, with JSON
output and exit statuses as cmp gives them. It needs no graphical libraries.")
include(CPack)
