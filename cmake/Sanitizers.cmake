# SPDX-License-Identifier: GPL-3.0-or-later
# Sanitizer builds apply to the whole tree so that every library is instrumented alike.
if(PLOVIX_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
elseif(PLOVIX_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT PLOVIX_SANITIZE STREQUAL "")
  message(FATAL_ERROR "PLOVIX_SANITIZE must be '', 'address' or 'thread'")
endif()

# Fuzz builds give every library coverage instrumentation, not just the fuzz entry points.
if(PLOVIX_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
