# SDL2 built in this tree by android/app/jni/CMakeLists.txt: the package is its target.
if(TARGET SDL2::SDL2)
  set(SDL2_FOUND TRUE)
else()
  set(SDL2_FOUND FALSE)
  set(SDL2_NOT_FOUND_MESSAGE "SDL2::SDL2 is made by android/app/jni/CMakeLists.txt before the game")
endif()
