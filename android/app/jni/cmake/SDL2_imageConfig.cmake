# SDL2_image built in this tree by android/app/jni/CMakeLists.txt: the package is its target.
if(TARGET SDL2_image::SDL2_image)
  set(SDL2_image_FOUND TRUE)
else()
  set(SDL2_image_FOUND FALSE)
  set(SDL2_image_NOT_FOUND_MESSAGE "SDL2_image::SDL2_image is made by android/app/jni/CMakeLists.txt before the game")
endif()
