if(GAME_SANITIZE AND GAME_TSAN)
  message(FATAL_ERROR "GAME_SANITIZE and GAME_TSAN cannot be combined")
endif()
if(GAME_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(GAME_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
# Sanitizer builds compile at -O1, the level the sanitizers are made for: a
# good deal faster to build than -O2, with reports just as exact. It follows
# the build type's -O2 on the command line, and the last -O wins.
if(GAME_SANITIZE OR GAME_TSAN)
  add_compile_options($<$<CONFIG:RelWithDebInfo,Release>:-O1>)
endif()
