# SPDX-License-Identifier: GPL-3.0-or-later
# One warning set for every target of ours; CI turns them into errors.
add_library(plovix_warnings INTERFACE)
target_compile_options(plovix_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                                 -Wnon-virtual-dtor)
if(PLOVIX_WERROR)
  target_compile_options(plovix_warnings INTERFACE -Werror)
endif()
