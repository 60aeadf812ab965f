# The manual pages as installed: groff formats them without a warning, and each names the
# project's version.
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
plovix_require_tool(groff groff)

set(pages ${BUILD_DIR}/data/plovix-cli.1)
if(UI)
  list(APPEND pages ${BUILD_DIR}/data/plovix.6)
endif()
foreach(page ${pages})
  execute_process(COMMAND ${groff} -man -Tutf8 -ww -z ${page} RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status STREQUAL "0" OR NOT err STREQUAL "")
    message(FATAL_ERROR "groff ${page}: status ${status}\n${err}")
  endif()
  file(STRINGS ${page} title REGEX "^\\.TH ")
  if(NOT title MATCHES "\"Plovix ${VERSION}\"")
    message(FATAL_ERROR "${page}: ${title} does not name Plovix ${VERSION}")
  endif()
endforeach()

# Every command and option that plovix-cli --help names is described in its page.
plovix_run(usage ${BUILD_DIR}/cli/plovix-cli --help)
string(REGEX MATCHALL "--[a-z-]+" options "${usage}")
list(REMOVE_DUPLICATES options)
file(READ ${BUILD_DIR}/data/plovix-cli.1 page)
string(REPLACE "\\-" "-" page "${page}")
foreach(word ${options} sequences solve suggest play)
  if(NOT page MATCHES "(^|[^a-z-])${word}([^a-z-]|$)")
    message(FATAL_ERROR "plovix-cli.1 does not describe ${word}, which plovix-cli --help names")
  endif()
endforeach()
