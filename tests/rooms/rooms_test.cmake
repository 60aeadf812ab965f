# SPDX-License-Identifier: GPL-3.0-or-later
# cmake/CheckRooms.cmake on small trees: an include that runs up a room fails however it is
# spelled (quoted, in angle brackets, through "..", or a front end reaching the other), as
# does a circle through a header named beside its includer; system headers and includes down
# the rooms pass. Run as cmake -DSOURCE_DIR=... -DWORK_DIR=... -P rooms_test.cmake.
cmake_minimum_required(VERSION 3.25)

# Each case: its name, the expected fault ("" where the tree is sound), then FILE=LINE pairs
# (LINE the file's one include, "-" for none).
set(cases
    "down|\
|core/a.h=-|search/s.cpp=#include \"core/a.h\"|game/g.cpp=#include <core/a.h>"
    "system|\
|core/a.h=-|core/a.cpp=#include <vector>|game/g.cpp=#include <nlohmann/json.hpp>"
    "quoted up|core/a.cpp includes game/g.h|core/a.cpp=#include \"game/g.h\"|game/g.h=-"
    "angle up|core/a.cpp includes game/g.h|core/a.cpp=#include <game/g.h>|game/g.h=-"
    "relative up|core/a.cpp includes game/g.h|core/a.cpp=#include \"../game/g.h\"|game/g.h=-"
    "front ends|cli/c.cpp includes ui/u.h|cli/c.cpp=#  include \"ui/u.h\"|ui/u.h=-"
    "circle beside|core/a is on an include circle|\
core/a.h=-|core/a.cpp=#include \"b.h\"|core/b.h=#include \"core/a.h\"")

set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(POP_FRONT parts name expected)
  set(root ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${root})
  foreach(entry IN LISTS parts)
    string(REGEX REPLACE "=.*$" "" path "${entry}")
    string(REGEX REPLACE "^[^=]*=" "" line "${entry}")
    if(line STREQUAL "-")
      set(line "")
    endif()
    file(WRITE ${root}/${path} "${line}\n")
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DSTAMP=${root}/stamp
                          -P ${SOURCE_DIR}/cmake/CheckRooms.cmake
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expected STREQUAL "")
    if(NOT status EQUAL 0)
      list(APPEND failures "${name}: refused a sound tree:\n${err}")
    endif()
  elseif(status EQUAL 0)
    list(APPEND failures "${name}: passed, expected \"${expected}\"")
  else()
    string(FIND "${err}" "${expected}" at)
    if(at EQUAL -1)
      list(APPEND failures "${name}: expected \"${expected}\" in:\n${err}")
    endif()
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
