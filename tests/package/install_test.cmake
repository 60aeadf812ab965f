# Installs the build into a fresh prefix, as `cmake --install` does for a user or a package,
# and checks what landed there: the two programs run from it and print the project's version,
# the desktop entry names an installed program and icon, and the metainfo validates against
# the installed tree (its desktop entry included).
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)

set(prefix ${WORK_DIR}/usr)
file(REMOVE_RECURSE ${WORK_DIR})
plovix_run(out ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

set(expected
    bin/plovix-cli
    share/man/man1/plovix-cli.1
    share/bash-completion/completions/plovix-cli)
if(UI)
  list(APPEND expected
       bin/plovix
       share/man/man6/plovix.6
       share/applications/${APP_ID}.desktop
       share/icons/hicolor/scalable/apps/${APP_ID}.svg
       share/metainfo/${APP_ID}.metainfo.xml)
endif()
file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed:\n  ${installed}\nexpected:\n  ${expected}")
endif()

plovix_run(out ${prefix}/bin/plovix-cli --version)
if(NOT out STREQUAL "plovix-cli ${VERSION}\n")
  message(FATAL_ERROR "plovix-cli --version printed '${out}', not 'plovix-cli ${VERSION}'")
endif()
if(NOT UI)
  return()
endif()
# No display: the version must not need one.
plovix_run(out ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
           ${prefix}/bin/plovix --version)
if(NOT out STREQUAL "plovix ${VERSION}\n")
  message(FATAL_ERROR "plovix --version printed '${out}', not 'plovix ${VERSION}'")
endif()

# What a desktop reads from the entry: the program to start and the icon to show.
file(STRINGS ${prefix}/share/applications/${APP_ID}.desktop entry)
list(FILTER entry INCLUDE REGEX "^(Exec|Icon)=")
if(NOT entry STREQUAL "Exec=plovix;Icon=${APP_ID}")
  message(FATAL_ERROR "desktop entry: ${entry} (expected Exec=plovix and Icon=${APP_ID})")
endif()

plovix_require_tool(appstreamcli appstreamcli)
plovix_run(out ${appstreamcli} validate-tree --no-net --strict ${WORK_DIR})
