# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the package test scripts (run with cmake -P): finding the tools, running a
# program and failing with what it printed.

# Sets <var> to the tool's path. When the tool is missing the test is skipped (the calling
# script ends), except under CI=true, where it fails.
macro(plovix_require_tool var tool)
  find_program(${var} ${tool} NO_CACHE)
  if(NOT ${var})
    if("$ENV{CI}" STREQUAL "true")
      message(FATAL_ERROR "${tool} is required under CI (scripts/install-deps --test)")
    endif()
    message("Skipped: ${tool} is not installed (scripts/install-deps --test)")
    return()
  endif()
endmacro()

# Runs the command; fails unless it ends with status 0. Its standard output goes to <out>.
function(plovix_run out)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE stdout
                  ERROR_VARIABLE stderr)
  if(NOT status STREQUAL "0")
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command}: status ${status}\n${stdout}${stderr}")
  endif()
  set(${out} "${stdout}" PARENT_SCOPE)
endfunction()
