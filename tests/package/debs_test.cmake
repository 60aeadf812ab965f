# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian packages, as `make package` makes them: cpack gives one package per component,
# plovix-cli without Qt, fonts or the window's pictures and plovix with the window in
# /usr/games, each with its copyright and changelog and its documents over 4 KB compressed;
# and lintian, pedantic, with its info and experimental tags, finds nothing that the packages
# do not override with a reason (data/lintian/), and every override explains a tag it finds.
#
# Run by ctest on the build's own packages (cpack into WORK_DIR), or by `make check-package`
# with -DMADE=ON on the packages that `make package` left in BUILD_DIR: the Release build that
# ships.
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
if(MADE)
  # Nothing to skip: the packages that ship are checked with every tool.
  set(ENV{CI} true)
endif()
plovix_require_tool(lintian lintian)
plovix_require_tool(dpkg_deb dpkg-deb)

# The version and the components of the build that made the packages.
include(${BUILD_DIR}/CPackConfig.cmake)
set(VERSION ${CPACK_PACKAGE_VERSION})
if(MADE)
  set(WORK_DIR ${BUILD_DIR})
else()
  get_filename_component(cmake_bin ${CMAKE_COMMAND} DIRECTORY)
  find_program(cpack cpack PATHS ${cmake_bin} NO_DEFAULT_PATH NO_CACHE)
  file(REMOVE_RECURSE ${WORK_DIR})
  plovix_run(out ${cpack} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR})
endif()
file(GLOB debs RELATIVE ${WORK_DIR} ${WORK_DIR}/*.deb)
set(packages plovix-cli)
if(window IN_LIST CPACK_COMPONENTS_ALL)
  list(APPEND packages plovix)
endif()
set(expected "")
foreach(package ${packages})
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  list(APPEND expected ${package}_${VERSION}_${arch}.deb)
endforeach()
list(SORT debs)
list(SORT expected)
if(NOT debs STREQUAL expected)
  message(FATAL_ERROR "cpack made ${debs}, not ${expected}")
endif()

# Field, package, what the field must match, what it must not ("-": nothing).
set(fields
    "Section|plovix-cli|^utils$|-"
    "Depends|plovix-cli|libc6|[Qq]t|font"
    "Section|plovix|^games$|-"
    "Depends|plovix|libqt6widgets6|plovix-cli"
    "Depends|plovix|fonts-liberation2|-"
    "Recommends|plovix|^qt6-translations-l10n$|-")
foreach(field ${fields})
  string(REPLACE "|" ";" field "${field}")
  list(GET field 0 name)
  list(GET field 1 package)
  list(GET field 2 must)
  list(GET field 3 must_not)
  if(NOT package IN_LIST packages)
    continue()
  endif()
  plovix_run(value ${dpkg_deb} -f ${WORK_DIR}/${package}_${VERSION}_${arch}.deb ${name})
  string(STRIP "${value}" value)
  if(NOT value MATCHES "${must}" OR (NOT must_not STREQUAL "-" AND value MATCHES "${must_not}"))
    message(FATAL_ERROR "${package}: ${name}: ${value}")
  endif()
endforeach()

# Package, a path it holds, a path it must not hold ("-": none): each program in its package
# only, each package with its documentation.
set(contents
    "plovix-cli|./usr/bin/plovix-cli|./usr/games/"
    "plovix-cli|./usr/share/doc/plovix-cli/copyright|-"
    "plovix-cli|./usr/share/doc/plovix-cli/changelog.gz|-"
    "plovix-cli|./usr/share/doc/plovix-cli/README.md.gz|./usr/share/doc/plovix-cli/docs/images/"
    "plovix|./usr/games/plovix|./usr/bin/"
    "plovix|./usr/share/doc/plovix/copyright|-"
    "plovix|./usr/share/doc/plovix/changelog.gz|-"
    "plovix|./usr/share/doc/plovix/docs/images/window.png|./usr/share/doc/plovix/README.md\n")
foreach(content ${contents})
  string(REPLACE "|" ";" content "${content}")
  list(GET content 0 package)
  list(GET content 1 must)
  list(GET content 2 must_not)
  if(NOT package IN_LIST packages)
    continue()
  endif()
  plovix_run(listing ${dpkg_deb} -c ${WORK_DIR}/${package}_${VERSION}_${arch}.deb)
  string(FIND "${listing}" " ${must}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${package} lacks ${must}:\n${listing}")
  endif()
  if(NOT must_not STREQUAL "-")
    string(FIND "${listing}" " ${must_not}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${package} holds ${must_not}:\n${listing}")
    endif()
  endif()
endforeach()

# Every document over 4 KB is compressed (Debian policy 12.3), except the copyright file, which
# must not be, and the pictures, which PNG compresses already.
foreach(package ${packages})
  plovix_run(listing ${dpkg_deb} -c ${WORK_DIR}/${package}_${VERSION}_${arch}.deb)
  string(REGEX MATCHALL "[^\n]* \\./usr/share/doc/[^\n]*" docs "${listing}")
  foreach(entry ${docs})
    string(REGEX REPLACE "^[^ ]+ +[^ ]+ +([0-9]+) .* (\\./usr/share/doc/.*)$" "\\1;\\2" entry "${entry}")
    list(GET entry 0 size)
    list(GET entry 1 path)
    if(size GREATER 4096 AND NOT path MATCHES "(\\.gz|\\.png|/copyright)$")
      message(FATAL_ERROR "${package}: ${path} (${size} bytes) is not compressed")
    endif()
  endforeach()
endforeach()

# lintian prints one line per tag; as root it also warns on standard error, which is no tag.
# With the overrides shown, it prints each override's reason ("N: " lines, the comment above it
# in data/lintian/, rewrapped, once for the overrides it stands above) and the tag it hides
# ("O: "). Nothing else may appear: every line is an override that data/lintian/ writes, or a
# piece of a reason written there. An
# override that hides nothing is a tag of its own (unused-override), so it fails too.
set(flags --pedantic --display-info --display-experimental)
execute_process(COMMAND ${lintian} ${flags} --show-overrides ${debs} WORKING_DIRECTORY ${WORK_DIR}
                RESULT_VARIABLE status OUTPUT_VARIABLE tags ERROR_VARIABLE err)
string(REPLACE ";" " " shown "${flags}")
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "lintian ${shown}: status ${status}\n${tags}${err}")
endif()
# Each override as a pattern (its text exactly, a "*" for any text, such as a line number), and
# the reasons as one text with single spaces.
set(explained "")
set(reasons "")
foreach(package ${packages})
  file(STRINGS ${SOURCE_DIR}/data/lintian/${package} overrides REGEX "^${package}: ")
  foreach(override IN LISTS overrides)
    string(REGEX REPLACE "([][.+?^$()|\\\\])" "\\\\\\1" pattern "${override}")
    string(REPLACE "*" ".*" pattern "${pattern}")
    list(APPEND explained "^O: ${pattern}$")
  endforeach()
  file(STRINGS ${SOURCE_DIR}/data/lintian/${package} comments REGEX "^#")
  foreach(comment IN LISTS comments)
    if(NOT comment MATCHES "SPDX-License-Identifier")
      string(REGEX REPLACE "^# ?" "" comment "${comment}")
      string(APPEND reasons " ${comment}")
    endif()
  endforeach()
endforeach()
string(REPLACE "\n" ";" lines "${tags}")
set(unexplained "")
foreach(line IN LISTS lines)
  set(known FALSE)
  if(line MATCHES "^N: (.+)$")
    string(REGEX REPLACE "[ \t]+" " " words "${CMAKE_MATCH_1}")
    string(FIND "${reasons} " " ${words} " at)
    if(NOT at EQUAL -1)
      set(known TRUE)
    endif()
  elseif(line MATCHES "^O: ")
    foreach(pattern IN LISTS explained)
      if(line MATCHES "${pattern}")
        set(known TRUE)
      endif()
    endforeach()
  elseif(line STREQUAL "")
    set(known TRUE)
  endif()
  if(NOT known)
    string(APPEND unexplained "${line}\n")
  endif()
endforeach()
if(NOT unexplained STREQUAL "")
  message(FATAL_ERROR "lintian ${shown}: lines no override of data/lintian/ explains:\n"
                      "${unexplained}\nin:\n${tags}")
endif()
