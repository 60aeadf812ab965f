# SPDX-License-Identifier: GPL-3.0-or-later
# plovix-cli's JSON as installed: the command line's component goes into a fresh prefix, and
# every --json output of the installed program validates against the installed schema
# (json_schema_test.py, with python3-jsonschema).
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
# Debian's python3-jsonschema serves Debian's interpreter; another python3 found first in
# PATH may lack it.
find_program(python python3 PATHS /usr/bin NO_DEFAULT_PATH NO_CACHE)
if(NOT python)
  plovix_require_tool(python python3)
endif()
execute_process(COMMAND ${python} -c "import jsonschema" RESULT_VARIABLE status
                OUTPUT_QUIET ERROR_QUIET)
if(NOT status STREQUAL "0")
  if("$ENV{CI}" STREQUAL "true")
    message(FATAL_ERROR "python3-jsonschema is required under CI (scripts/install-deps --test)")
  endif()
  message("Skipped: python3-jsonschema is not installed (scripts/install-deps --test)")
  return()
endif()

set(prefix ${WORK_DIR}/usr)
file(REMOVE_RECURSE ${WORK_DIR})
plovix_run(out ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --component cli)
plovix_run(out ${python} ${CMAKE_CURRENT_LIST_DIR}/json_schema_test.py ${prefix}/bin/plovix-cli
           ${prefix}/share/plovix/${SCHEMA} ${WORK_DIR})
