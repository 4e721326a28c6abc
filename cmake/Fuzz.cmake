# GAME_FUZZ: a separate clang build (-DCMAKE_CXX_COMPILER=clang++-14) of the
# libFuzzer targets in tests/fuzz. The libraries they link are instrumented
# for coverage, AddressSanitizer and UndefinedBehaviorSanitizer; only the fuzz
# targets link libFuzzer itself (Debian: clang-14 and libclang-rt-14-dev).
option(GAME_FUZZ "Build the libFuzzer targets of tests/fuzz (clang only)" OFF)
if(GAME_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "GAME_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++-14): g++ has no -fsanitize=fuzzer")
  endif()
  if(GAME_SANITIZE OR GAME_TSAN)
    message(FATAL_ERROR "GAME_FUZZ brings its own sanitizers; leave GAME_SANITIZE and GAME_TSAN off")
  endif()
  # -Wno-unknown-warning-option: the shared warning list names a few g++-only ones.
  # -fno-sanitize=function: clang 14 puts that check's prologue on a static
  # member coroutine's split parts in other sections and then cannot build the
  # file ("Cannot represent a difference across sections").
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-omit-frame-pointer
                      -Wno-unknown-warning-option -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # -O1, the level OSS-Fuzz builds at: far quicker to compile than -O2. It
  # follows the build type's -O2 on the command line, and the last -O wins.
  add_compile_options($<$<CONFIG:RelWithDebInfo,Release>:-O1>)
endif()
