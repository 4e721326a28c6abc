# The app in a browser: build-web/game.js + game.wasm, the content in
# game.data (loaded by game.data.js), and index.html from web/shell.html.
set_target_properties(app PROPERTIES OUTPUT_NAME game SUFFIX ".js")
target_link_options(app PRIVATE
  -sENVIRONMENT=web,worker -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=128MB -sTOTAL_STACK=2MB
  -sFORCE_FILESYSTEM=1 -sEXIT_RUNTIME=0 -lidbfs.js
  "SHELL:-sEXPORTED_RUNTIME_METHODS=['FS','ccall','cwrap','callMain']")

# The data file: sources of content (templates, scenes: JSON) at /content,
# cooked art (quantised), sounds and fonts at /cooked, the trimmed ICU data at /icu.
set(WEB_PACKAGER "${EMSCRIPTEN_ROOT_PATH}/tools/file_packager.py")
if(NOT EXISTS "${WEB_PACKAGER}")
  get_filename_component(em_dir "${CMAKE_C_COMPILER}" DIRECTORY)
  set(WEB_PACKAGER "${em_dir}/tools/file_packager.py")
  if(NOT EXISTS "${WEB_PACKAGER}")
    set(WEB_PACKAGER "/usr/share/emscripten/tools/file_packager.py")
  endif()
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(GLOB_RECURSE WEB_CONTENT_FILES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/content/*.json" "${PROJECT_SOURCE_DIR}/content/*.txt")
get_filename_component(WEB_ICU_NAME "${WEB_ICU_DATA}" NAME)
add_custom_command(OUTPUT "${PROJECT_BINARY_DIR}/game.data" "${PROJECT_BINARY_DIR}/game.data.js"
  COMMAND ${Python3_EXECUTABLE} "${WEB_PACKAGER}" "${PROJECT_BINARY_DIR}/game.data"
    --preload "${PROJECT_SOURCE_DIR}/content@/content" "${PROJECT_BINARY_DIR}/web-cooked@/cooked"
    "${WEB_ICU_DATA}@/icu/${WEB_ICU_NAME}"
    --exclude "*.svg" "*.wav" "*.md" "*CMakeLists.txt" "*.cmake" "*CMakeFiles*" "*.stamp" "*.ninja*"
    --js-output=${PROJECT_BINARY_DIR}/game.data.js --no-node
  DEPENDS ${WEB_CONTENT_FILES} "${PROJECT_BINARY_DIR}/content/.stamp" "${WEB_ICU_DATA}" web_cooked_content
  COMMENT "Packaging content into game.data" VERBATIM)

# index.html: the shell, told which builds sit beside it. A threaded build
# (GAME_WEB_THREADS) is named game-mt.js and used only on isolated pages.
if(GAME_WEB_THREADS)
  set_target_properties(app PROPERTIES OUTPUT_NAME game-mt)
  set(WEB_SCRIPT "")
  set(WEB_THREADED_SCRIPT "game-mt")
else()
  set(WEB_SCRIPT "game")
  set(WEB_THREADED_SCRIPT "")
endif()
# The backend address the page uses when no other is given (empty: the page's own origin).
set(GAME_WEB_BACKEND "" CACHE STRING "Backend base address written into index.html (empty: the page's origin)")
set(WEB_BACKEND "${GAME_WEB_BACKEND}")
configure_file("${PROJECT_SOURCE_DIR}/web/shell.html" "${PROJECT_BINARY_DIR}/index.html" @ONLY)
add_custom_target(web_package ALL DEPENDS "${PROJECT_BINARY_DIR}/game.data" "${PROJECT_BINARY_DIR}/game.data.js")
add_dependencies(app web_package)

# Installable and offline: the web app manifest, icons from the game's logo,
# and a service worker that caches this build's files by their content hash.
find_program(WEB_RSVG rsvg-convert REQUIRED)
set(web_icons "${PROJECT_BINARY_DIR}/icon-192.png" "${PROJECT_BINARY_DIR}/icon-512.png")
add_custom_command(OUTPUT ${web_icons}
  COMMAND ${CMAKE_COMMAND} -DLOGO=${PROJECT_SOURCE_DIR}/content/art/ui/logo.svg -DRSVG=${WEB_RSVG}
          -DOUT_DIR=${PROJECT_BINARY_DIR} "-DSIZES=192;512" -P "${PROJECT_SOURCE_DIR}/cmake/WebIcons.cmake"
  DEPENDS "${PROJECT_SOURCE_DIR}/content/art/ui/logo.svg" "${PROJECT_SOURCE_DIR}/cmake/WebIcons.cmake"
  COMMENT "Making the web app's icons" VERBATIM)
configure_file("${PROJECT_SOURCE_DIR}/web/manifest.webmanifest" "${PROJECT_BINARY_DIR}/manifest.webmanifest" COPYONLY)
set(web_sw_files index.html manifest.webmanifest icon-192.png icon-512.png game.data game.data.js)
if(GAME_WEB_THREADS)
  list(APPEND web_sw_files game-mt.js game-mt.wasm)
else()
  list(APPEND web_sw_files game.js game.wasm)
endif()
add_custom_command(OUTPUT "${PROJECT_BINARY_DIR}/sw.js"
  COMMAND ${CMAKE_COMMAND} -DDIR=${PROJECT_BINARY_DIR} "-DFILES=${web_sw_files}"
          -DTEMPLATE=${PROJECT_SOURCE_DIR}/web/sw.js.in -DOUT=${PROJECT_BINARY_DIR}/sw.js
          -P "${PROJECT_SOURCE_DIR}/cmake/WebServiceWorker.cmake"
  DEPENDS app ${web_icons} "${PROJECT_BINARY_DIR}/index.html" "${PROJECT_BINARY_DIR}/manifest.webmanifest"
          "${PROJECT_BINARY_DIR}/game.data" "${PROJECT_BINARY_DIR}/game.data.js" "${PROJECT_SOURCE_DIR}/web/sw.js.in"
          "${PROJECT_SOURCE_DIR}/cmake/WebServiceWorker.cmake"
  COMMENT "Writing the service worker (content hashes)" VERBATIM)
add_custom_target(web_service_worker ALL DEPENDS "${PROJECT_BINARY_DIR}/sw.js")

# Precompressed copies (.gz, .br) of what the page downloads.
find_program(WEB_GZIP gzip REQUIRED)
find_program(WEB_BROTLI brotli REQUIRED)
set(web_served "${PROJECT_BINARY_DIR}/index.html" "${PROJECT_BINARY_DIR}/game.data" "${PROJECT_BINARY_DIR}/game.data.js"
  "${PROJECT_BINARY_DIR}/sw.js" "${PROJECT_BINARY_DIR}/manifest.webmanifest")
if(GAME_WEB_THREADS)
  list(APPEND web_served "${PROJECT_BINARY_DIR}/game-mt.js" "${PROJECT_BINARY_DIR}/game-mt.wasm")
else()
  list(APPEND web_served "${PROJECT_BINARY_DIR}/game.js" "${PROJECT_BINARY_DIR}/game.wasm")
endif()
set(web_compressed "")
foreach(file IN LISTS web_served)
  list(APPEND web_compressed "${file}.gz" "${file}.br")
endforeach()
add_custom_command(OUTPUT ${web_compressed}
  COMMAND ${CMAKE_COMMAND} "-DFILES=${web_served}" -DGZIP=${WEB_GZIP} -DBROTLI=${WEB_BROTLI}
          -P "${PROJECT_SOURCE_DIR}/cmake/WebPrecompress.cmake"
  # The .wasm is the link's byproduct: the dependency on app (its .js) stands for it.
  DEPENDS app "${PROJECT_BINARY_DIR}/index.html" "${PROJECT_BINARY_DIR}/game.data" "${PROJECT_BINARY_DIR}/game.data.js"
          "${PROJECT_BINARY_DIR}/sw.js" "${PROJECT_BINARY_DIR}/manifest.webmanifest"
          "${PROJECT_SOURCE_DIR}/cmake/WebPrecompress.cmake"
  COMMENT "Precompressing the web files (gzip, brotli)" VERBATIM)
add_custom_target(web_precompressed ALL DEPENDS ${web_compressed})
