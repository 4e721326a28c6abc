# SDL2_mixer built in this tree by android/app/jni/CMakeLists.txt: the package is its target.
if(TARGET SDL2_mixer::SDL2_mixer)
  set(SDL2_mixer_FOUND TRUE)
else()
  set(SDL2_mixer_FOUND FALSE)
  set(SDL2_mixer_NOT_FOUND_MESSAGE "SDL2_mixer::SDL2_mixer is made by android/app/jni/CMakeLists.txt before the game")
endif()
