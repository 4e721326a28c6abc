# Warnings apply to our own targets only, through game_warnings.
add_library(game_warnings INTERFACE)
target_compile_options(game_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Wcast-align
  -Wunused -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough)
# A unity build (CI's sanitizer and fuzz builds) compiles several .cpp files as
# one, where GCC sees the anonymous-namespace types of every included file as a
# header's and warns of each class that uses one: noise there, not a fault.
if(CMAKE_UNITY_BUILD)
  target_compile_options(game_warnings INTERFACE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endif()
