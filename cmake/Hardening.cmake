# SPDX-License-Identifier: GPL-3.0-or-later
# The hardening a distribution builds its programs with: checked string and memory calls,
# stack protection, position-independent executables and a read-only, eagerly bound
# relocation table. Only for optimised builds (the checked calls need the optimiser) without
# a sanitizer or a fuzzer, which bring their own instrumentation.
# PLOVIX_HARDENED says whether this build's programs are hardened (a single-configuration
# build of an optimised type): only such a build makes packages fit to check.
set(PLOVIX_HARDENED OFF)
if(NOT PLOVIX_SANITIZE AND NOT PLOVIX_FUZZ)
  if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    set(PLOVIX_HARDENED ON)
  endif()
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  set(plovix_optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  add_compile_options("$<${plovix_optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
                      "$<${plovix_optimised}:-fstack-protector-strong>")
  add_link_options("$<${plovix_optimised}:LINKER:-z,relro,-z,now>")
endif()
