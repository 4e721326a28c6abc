# GAME_DEBUG_INFO: "full" keeps the build type's own -g; "lines" emits line
# tables only (-g1), which roughly halves compile time and still gives file
# and line in backtraces and sanitizer reports. CI sets "lines".
set(GAME_DEBUG_INFO "full" CACHE STRING "Debug information in Debug/RelWithDebInfo builds: full or lines")
set_property(CACHE GAME_DEBUG_INFO PROPERTY STRINGS full lines)
if(GAME_DEBUG_INFO STREQUAL "lines")
  # Comes after the build type's -g on the command line, and the last -g level wins.
  add_compile_options($<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
elseif(NOT GAME_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "GAME_DEBUG_INFO must be full or lines, not '${GAME_DEBUG_INFO}'")
endif()
