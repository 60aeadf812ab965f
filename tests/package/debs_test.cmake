# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian packages of this build, as `make package` makes them: cpack gives one package
# per component, plovix-cli without Qt or fonts and plovix with the window in /usr/games, each
# with its copyright and changelog; and lintian, pedantic and with its info tags, finds nothing
# that the packages do not override with a reason (data/lintian/).
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
plovix_require_tool(lintian lintian)
plovix_require_tool(dpkg_deb dpkg-deb)
get_filename_component(cmake_bin ${CMAKE_COMMAND} DIRECTORY)
find_program(cpack cpack PATHS ${cmake_bin} NO_DEFAULT_PATH NO_CACHE)

file(REMOVE_RECURSE ${WORK_DIR})
plovix_run(out ${cpack} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR})
file(GLOB debs RELATIVE ${WORK_DIR} ${WORK_DIR}/*.deb)
set(packages plovix-cli)
if(UI)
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
    "plovix|./usr/games/plovix|./usr/bin/"
    "plovix|./usr/share/doc/plovix/copyright|-"
    "plovix|./usr/share/doc/plovix/changelog.gz|-")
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

# lintian prints one line per tag; as root it also warns on standard error, which is no tag.
execute_process(COMMAND ${lintian} --pedantic --display-info ${debs} WORKING_DIRECTORY ${WORK_DIR}
                RESULT_VARIABLE status OUTPUT_VARIABLE tags ERROR_VARIABLE err)
if(NOT status STREQUAL "0" OR NOT tags STREQUAL "")
  message(FATAL_ERROR "lintian --pedantic --display-info: status ${status}\n${tags}${err}")
endif()
