# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a fresh prefix, as `cmake --install` does for a user or a package,
# and checks what landed there: the two programs run from it and print the project's version,
# the manual pages, the changelog and the longer documents are compressed reproducibly, the
# window's pictures are in its package only, the schema beside the documentation is
# the installed one, the desktop entry names an installed program and icon and opens saved
# games, the metainfo validates against the installed tree (its desktop entry included), and
# once the MIME and desktop databases are built as a package's triggers build them, a .plovix
# file (or a file that starts as a game file does) has the saved-game type and the desktop
# entry as its default application.
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)

set(prefix ${WORK_DIR}/usr)
file(REMOVE_RECURSE ${WORK_DIR})
plovix_run(out ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

set(expected
    bin/plovix-cli
    share/man/man1/plovix-cli.1.gz
    share/bash-completion/completions/plovix-cli
    share/plovix/${SCHEMA}
    share/lintian/overrides/plovix-cli
    share/doc/plovix-cli/${SCHEMA})
set(docdirs share/doc/plovix-cli)
if(UI)
  list(APPEND expected
       games/plovix
       share/man/man6/plovix.6.gz
       share/applications/${APP_ID}.desktop
       share/icons/hicolor/scalable/apps/${APP_ID}.svg
       share/metainfo/${APP_ID}.metainfo.xml
       share/mime/packages/${APP_ID}.xml
       share/lintian/overrides/plovix)
  list(APPEND docdirs share/doc/plovix)
endif()
# Each package's documentation: the user's guide and docs/, each over 4 KB compressed (Debian
# policy 12.3), the copyright and the changelog; the window's notes and pictures in the
# window's package only.
file(GLOB docs RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/docs/*.md)
file(GLOB pictures RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/docs/images/*)
set(packed_docs "")
foreach(docdir ${docdirs})
  list(APPEND expected ${docdir}/copyright ${docdir}/changelog.gz)
  foreach(doc README.md ${docs})
    if(doc STREQUAL "docs/window.md" AND NOT docdir STREQUAL "share/doc/plovix")
      continue()
    endif()
    file(SIZE ${SOURCE_DIR}/${doc} size)
    if(size GREATER 4096)
      list(APPEND expected ${docdir}/${doc}.gz)
      list(APPEND packed_docs ${docdir}/${doc}.gz=${SOURCE_DIR}/${doc})
    else()
      list(APPEND expected ${docdir}/${doc})
    endif()
  endforeach()
  if(docdir STREQUAL "share/doc/plovix")
    foreach(picture ${pictures})
      list(APPEND expected ${docdir}/${picture})
    endforeach()
  endif()
endforeach()
if(packed_docs STREQUAL "")
  message(FATAL_ERROR "no document over 4 KB: the compression is not tried")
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

# Compressed as Debian keeps them, and still the pages and the changelog of the build.
plovix_require_tool(gzip gzip)
set(compressed share/man/man1/plovix-cli.1.gz=${BUILD_DIR}/data/plovix-cli.1
               share/doc/plovix-cli/changelog.gz=${SOURCE_DIR}/data/changelog)
if(UI)
  list(APPEND compressed share/man/man6/plovix.6.gz=${BUILD_DIR}/data/plovix.6)
endif()
# Reproducible too: no file name and no time in the gzip header (gzip -n), so its first eight
# bytes are the magic, deflate, no flags and a zero time.
foreach(pair ${compressed} ${packed_docs})
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 packed)
  list(GET pair 1 source)
  plovix_run(text ${gzip} -dc ${prefix}/${packed})
  file(READ ${source} want)
  if(NOT text STREQUAL want)
    message(FATAL_ERROR "${packed} is not ${source} compressed")
  endif()
  file(READ ${prefix}/${packed} header LIMIT 8 HEX)
  if(NOT header STREQUAL "1f8b080000000000")
    message(FATAL_ERROR "${packed}: gzip header ${header} names a file or a time")
  endif()
endforeach()

# The documentation's schema is the installed one, not a copy that could drift.
file(REAL_PATH ${prefix}/share/doc/plovix-cli/${SCHEMA} linked)
if(NOT linked STREQUAL "${prefix}/share/plovix/${SCHEMA}")
  message(FATAL_ERROR "share/doc/plovix-cli/${SCHEMA} leads to ${linked}")
endif()
if(NOT UI)
  return()
endif()
# No display: the version must not need one.
plovix_run(out ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
           ${prefix}/games/plovix --version)
if(NOT out STREQUAL "plovix ${VERSION}\n")
  message(FATAL_ERROR "plovix --version printed '${out}', not 'plovix ${VERSION}'")
endif()

# What a desktop reads from the entry: the program to start with the file opened, the icon to
# show and the type of file it opens.
file(STRINGS ${prefix}/share/applications/${APP_ID}.desktop entry)
list(FILTER entry INCLUDE REGEX "^(Exec|Icon|MimeType)=")
set(want "Exec=plovix %f;Icon=${APP_ID};MimeType=application/x-plovix-game;")
if(NOT entry STREQUAL want)
  message(FATAL_ERROR "desktop entry: ${entry} (expected ${want})")
endif()

plovix_require_tool(appstreamcli appstreamcli)
plovix_run(out ${appstreamcli} validate-tree --no-net --strict --pedantic ${WORK_DIR})
if(out MATCHES "(^|\n) *[EWIP]: ")
  message(FATAL_ERROR "appstreamcli validate-tree:\n${out}")
endif()

# The databases that the triggers of shared-mime-info and desktop-file-utils build when a
# package installs these files, built here for the prefix alone; then the desktop's own
# queries, in their desktop-neutral form.
plovix_require_tool(update_mime update-mime-database)
plovix_require_tool(update_desktop update-desktop-database)
plovix_require_tool(xdg_mime xdg-mime)
plovix_require_tool(mimetype mimetype)
plovix_run(out ${update_mime} ${prefix}/share/mime)
plovix_run(out ${update_desktop} ${prefix}/share/applications)
file(WRITE ${WORK_DIR}/files/game.plovix "")
file(WRITE ${WORK_DIR}/files/renamed.txt "plovix-game 1\nstart dcba\nend\n")
file(WRITE ${WORK_DIR}/files/later.txt "plovix-game 12\nstart dcba\nend\n")
set(desktop_env
    ${CMAKE_COMMAND} -E env --unset=XDG_CURRENT_DESKTOP --unset=DESKTOP_SESSION
    --unset=KDE_FULL_SESSION --unset=GNOME_DESKTOP_SESSION_ID --unset=DISPLAY
    --unset=WAYLAND_DISPLAY XDG_DATA_HOME=${WORK_DIR}/home XDG_DATA_DIRS=${prefix}/share
    XDG_CONFIG_HOME=${WORK_DIR}/config XDG_CONFIG_DIRS=${WORK_DIR}/config)
# By name, by content under another name, and not for another version of the format.
foreach(case game.plovix=application/x-plovix-game renamed.txt=application/x-plovix-game
             later.txt=text/plain)
  string(REPLACE "=" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 type)
  plovix_run(out ${desktop_env} ${xdg_mime} query filetype ${WORK_DIR}/files/${name})
  if(NOT out STREQUAL "${type}\n")
    message(FATAL_ERROR "xdg-mime query filetype ${name}: '${out}', not ${type}")
  endif()
endforeach()
plovix_run(out ${desktop_env} ${xdg_mime} query default application/x-plovix-game)
if(NOT out STREQUAL "${APP_ID}.desktop\n")
  message(FATAL_ERROR "xdg-mime query default application/x-plovix-game: '${out}'")
endif()
