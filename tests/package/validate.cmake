# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a standard validator (TOOL) on FILE: desktop-file-validate on the desktop entry, or
# appstreamcli on the metainfo, strictly, pedantically and offline; any complaint fails.
include(${CMAKE_CURRENT_LIST_DIR}/common.cmake)
plovix_require_tool(tool ${TOOL})
if(TOOL STREQUAL "appstreamcli")
  # Pedantic hints leave the status 0; they count here too.
  plovix_run(out ${tool} validate --no-net --strict --pedantic ${FILE})
  if(out MATCHES "(^|\n)[EWIP]: ")
    message(FATAL_ERROR "${TOOL} ${FILE}:\n${out}")
  endif()
else()
  plovix_run(out ${tool} ${FILE})
  # desktop-file-validate ends with 0 on hints and warnings; they count here.
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "${TOOL} ${FILE}:\n${out}")
  endif()
endif()
