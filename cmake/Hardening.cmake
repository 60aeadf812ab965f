# SPDX-License-Identifier: GPL-3.0-or-later
# The hardening a distribution builds its programs with: checked string and memory calls,
# stack protection, position-independent executables and a read-only, eagerly bound
# relocation table. Only for optimised builds (the checked calls need the optimiser) without
# a sanitizer or a fuzzer, which bring their own instrumentation.
if(NOT PLOVIX_SANITIZE AND NOT PLOVIX_FUZZ)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  set(plovix_optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  add_compile_options("$<${plovix_optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
                      "$<${plovix_optimised}:-fstack-protector-strong>")
  add_link_options("$<${plovix_optimised}:LINKER:-z,relro,-z,now>")
endif()
