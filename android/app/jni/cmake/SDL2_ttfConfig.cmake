# SDL2_ttf built in this tree by android/app/jni/CMakeLists.txt: the package is its target.
if(TARGET SDL2_ttf::SDL2_ttf)
  set(SDL2_ttf_FOUND TRUE)
else()
  set(SDL2_ttf_FOUND FALSE)
  set(SDL2_ttf_NOT_FOUND_MESSAGE "SDL2_ttf::SDL2_ttf is made by android/app/jni/CMakeLists.txt before the game")
endif()
