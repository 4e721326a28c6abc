# Warnings apply to our own targets only, through game_warnings.
add_library(game_warnings INTERFACE)
target_compile_options(game_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Wcast-align
  -Wunused -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough)
# A unity build (every CI build) compiles several .cpp files as one, where GCC
# takes the anonymous-namespace types of each included file for a header's and
# warns of every class that uses one: noise there, not a fault.
if(CMAKE_UNITY_BUILD)
  target_compile_options(game_warnings INTERFACE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endif()
