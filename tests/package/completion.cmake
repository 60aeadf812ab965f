# SPDX-License-Identifier: GPL-3.0-or-later
# The bash completion of plovix-cli, loaded by bash-completion as a shell would, completes
# commands, options, option values and start sequences (completion_test.bash), and knows
# every option that plovix-cli --help names.
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
plovix_require_tool(bash bash)
set(library /usr/share/bash-completion/bash_completion)
if(NOT EXISTS ${library})
  if("$ENV{CI}" STREQUAL "true")
    message(FATAL_ERROR "bash-completion is required under CI (scripts/install-deps --test)")
  endif()
  message("Skipped: bash-completion is not installed (scripts/install-deps --test)")
  return()
endif()

# As the build writes it from the option table.
set(completion ${BUILD_DIR}/data/plovix-cli.bash-completion)
plovix_run(usage ${CLI_DIR}/plovix-cli --help)
string(REGEX MATCHALL "--[a-z-]+" options "${usage}")
list(REMOVE_DUPLICATES options)
file(READ ${completion} script)
foreach(option ${options})
  if(NOT script MATCHES "[ \"]${option}[ =\"]")
    message(FATAL_ERROR "the completion does not offer ${option}, which plovix-cli --help names")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(WRITE ${WORK_DIR}/board.txt "")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "PATH=${CLI_DIR}:$ENV{PATH}"
                        ${bash} ${CMAKE_CURRENT_LIST_DIR}/completion_test.bash ${library}
                        ${completion}
                WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "completion_test.bash: status ${status}")
endif()
