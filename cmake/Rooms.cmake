# SPDX-License-Identifier: GPL-3.0-or-later
# The rooms' include rules checked on every build (cmake/CheckRooms.cmake): every library
# waits for the check, so an include that runs up a room, or closes a circle, fails the build.
file(GLOB_RECURSE plovix_room_sources CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/core/*.h ${PROJECT_SOURCE_DIR}/core/*.cpp
     ${PROJECT_SOURCE_DIR}/search/*.h ${PROJECT_SOURCE_DIR}/search/*.cpp
     ${PROJECT_SOURCE_DIR}/game/*.h ${PROJECT_SOURCE_DIR}/game/*.cpp
     ${PROJECT_SOURCE_DIR}/records/*.h ${PROJECT_SOURCE_DIR}/records/*.cpp
     ${PROJECT_SOURCE_DIR}/ui/*.h ${PROJECT_SOURCE_DIR}/ui/*.cpp
     ${PROJECT_SOURCE_DIR}/cli/*.h ${PROJECT_SOURCE_DIR}/cli/*.cpp)
set(plovix_rooms_stamp ${CMAKE_BINARY_DIR}/rooms-checked.stamp)
add_custom_command(
  OUTPUT ${plovix_rooms_stamp}
  COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DSTAMP=${plovix_rooms_stamp}
          -P ${PROJECT_SOURCE_DIR}/cmake/CheckRooms.cmake
  DEPENDS ${plovix_room_sources} ${PROJECT_SOURCE_DIR}/cmake/CheckRooms.cmake
  COMMENT "Checking the rooms' includes"
  VERBATIM)
add_custom_target(plovix_rooms DEPENDS ${plovix_rooms_stamp})

# Called once every room's targets exist.
function(plovix_check_rooms_before)
  foreach(target IN LISTS ARGN)
    if(TARGET ${target})
      add_dependencies(${target} plovix_rooms)
    endif()
  endforeach()
endfunction()
