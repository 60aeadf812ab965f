# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian packages (`make package`, or `cpack -G DEB` in a configured build), one per
# install component: plovix-cli (the command line, its manual page, completion and JSON
# schema; no Qt, no fonts) and plovix (the window and its desktop files). Both carry the
# copyright, the changelog and the documentation (compressed where over 4 KB), the window's
# package alone its pictures; both install under /usr.
#
# Lintian tags kept (info level), each overridden with its reason in data/lintian/<package>:
# spelling-error-in-binary and typo-in-manual-page on "invalide", the French word of the
# refused sequence's message.
set(PLOVIX_PACKAGE_MAINTAINER "Plovix maintainers <maintainers@plovix.example>"
    CACHE STRING "The Maintainer field of the Debian packages")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME plovix)
set(CPACK_PACKAGE_VENDOR "The Plovix developers")
set(CPACK_PACKAGE_CONTACT "${PLOVIX_PACKAGE_MAINTAINER}")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli)
if(PLOVIX_BUILD_UI)
  list(APPEND CPACK_COMPONENTS_ALL window)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PLOVIX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SOURCE plovix)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PLOVIX_HOMEPAGE_URL}")

# The descriptions: a synopsis, then lines of at most 80 columns (Debian policy 5.6.13).
set(CPACK_DEBIAN_CLI_PACKAGE_NAME plovix-cli)
# A command for scripts and batch runs rather than a game to play: in /usr/bin, where every
# PATH (root's too) finds it, so not in section games, which would put it in /usr/games.
set(CPACK_DEBIAN_CLI_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_CLI_DESCRIPTION
    "falling-block puzzle solver for the command line
Plovix is a falling-block puzzle on a 16 x 16 board of red, green, blue and
yellow blocks: clicking a block removes it, the blocks above drop, and every
group of four or more touching blocks of one colour disappears until the
board settles.
.
plovix-cli runs the rules and the search without a window: the accepted start
sequences, the automatic solve, a beam search for the fewest hits, one
suggestion, and moves played from the command line, as text or as JSON
(schema in /usr/share/plovix). It needs no display and no Qt.")
set(CPACK_DEBIAN_CLI_PACKAGE_SUGGESTS plovix)

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME plovix)
set(CPACK_DEBIAN_WINDOW_PACKAGE_SECTION games)
set(CPACK_COMPONENT_WINDOW_DESCRIPTION
    "falling-block puzzle workbench with move suggestions
Plovix shows a 16 x 16 board of red, green, blue and yellow blocks. Clicking
a block removes it, the blocks above drop, and every group of four or more
touching blocks of one colour disappears, again and again until the board
settles. The aim is to clear the board in as few clicks as possible.
.
The window logs each click, suggests the next move with an exhaustive
look-ahead that runs in the background, plays a whole game by itself, undoes
and redoes clicks, saves and opens games, and searches the shortest clear of
the board. The command line is in the package plovix-cli.")
set(CPACK_DEBIAN_WINDOW_PACKAGE_SUGGESTS plovix-cli)
# Qt's own dialogs (the file chooser, the buttons of a box) speak the window's French with
# Qt's translations; without them they speak English and the window still works.
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS qt6-translations-l10n)

# Loaded at run time, so no library dependency names them: the SVG icon engine draws the
# window's icon, and the window's fonts are named by family.
set(plovix_window_runtime "libqt6svg6, fonts-liberation2, fonts-dejavu-core, fonts-comic-neue")
find_program(PLOVIX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(PLOVIX_DPKG_SHLIBDEPS)
  # The library packages (Qt, the C++ runtime) with the versions each binary was linked with.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "${plovix_window_runtime}")
else()
  set(CPACK_DEBIAN_CLI_PACKAGE_DEPENDS "libstdc++6, libc6, libpng16-16, libsqlite3-0")
  set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "libstdc++6, libc6, libpng16-16, libsqlite3-0, libqt6widgets6, ${plovix_window_runtime}")
endif()

# A stripped program loses the compilers' .comment section too, as Debian's own strip step
# does (lintian: binary-has-unneeded-section).
function(plovix_strip_comment component path)
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                          \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${path}\"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()" COMPONENT ${component})
endfunction()
plovix_strip_comment(cli ${CMAKE_INSTALL_BINDIR}/plovix-cli)
if(PLOVIX_BUILD_UI)
  plovix_strip_comment(window ${PLOVIX_INSTALL_GAMESDIR}/plovix)
endif()

include(CPack)
cpack_add_component(cli DISPLAY_NAME "plovix-cli")
cpack_add_component(window DISPLAY_NAME "plovix")
