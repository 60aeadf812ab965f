# The Debian package (`make package`, or `cpack -G DEB` in a configured build): both programs
# and everything data/ installs, under /usr.
set(PLOVIX_PACKAGE_MAINTAINER "Plovix maintainers <maintainers@plovix.example>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME plovix)
set(CPACK_PACKAGE_VENDOR "The Plovix developers")
set(CPACK_PACKAGE_CONTACT "${PLOVIX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "falling-block puzzle workbench with move suggestions")
set(CPACK_PACKAGE_DESCRIPTION
    "Plovix shows a 16 x 16 board of red, green, blue and yellow blocks. Clicking a block
removes it, the blocks above drop, and every group of four or more touching blocks of one
colour disappears, again and again until the board settles. The window logs each click,
suggests the next move with an exhaustive look-ahead that runs in the background, and can
play a whole game by itself.
.
plovix-cli runs the rules and the search without a window: the accepted start sequences,
the automatic solve, a beam search for the fewest hits, one suggestion, and moves played
from the command line.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PLOVIX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Loaded at run time, so no library dependency names them: the SVG icon engine draws the
# window's icon, and the window's fonts are named by family.
set(plovix_runtime_packages "")
if(PLOVIX_BUILD_UI)
  set(plovix_runtime_packages "libqt6svg6, fonts-liberation2, fonts-dejavu-core, fonts-comic-neue")
endif()
find_program(PLOVIX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(PLOVIX_DPKG_SHLIBDEPS)
  # The library packages (Qt, the C++ runtime) with the versions the binaries were linked with.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${plovix_runtime_packages}")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libstdc++6, libc6, libpng16-16, libsqlite3-0")
  if(PLOVIX_BUILD_UI)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libqt6widgets6, ${plovix_runtime_packages}")
  endif()
endif()

include(CPack)
