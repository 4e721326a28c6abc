# Warnings apply to our own targets only, through game_warnings.
add_library(game_warnings INTERFACE)
target_compile_options(game_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Wcast-align
  -Wunused -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough)
