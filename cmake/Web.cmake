# The WebAssembly build (emcmake cmake, driven by scripts/web.sh).
#
# The C libraries are static archives that scripts/web.sh builds with emcc from
# Debian's source packages into GAME_WEB_DEPS. Here they become imported
# targets under the names the desktop's find_package calls give, so the rest
# of the build names its dependencies the same way on both platforms.
set(GAME_WEB_DEPS "" CACHE PATH "Folder of the emcc-built libraries (scripts/web.sh makes it)")
set(GAME_WEB_COOKED_DIR "" CACHE PATH "Cooked content (PNG art, Ogg sounds, subset fonts) made by a host build")
option(GAME_WEB_THREADS "Build with pthreads (needs a cross-origin isolated page)" OFF)
set(GAME_WEB_REQUEST_BACKEND "fetch" CACHE STRING "Web request backend of engine_web: fetch or curl")

if(NOT EXISTS "${GAME_WEB_DEPS}/stamps")
  message(FATAL_ERROR "GAME_WEB_DEPS='${GAME_WEB_DEPS}' holds no libraries: build with scripts/web.sh")
endif()

set(WEB_LIB "${GAME_WEB_DEPS}/lib")
set(WEB_INC "${GAME_WEB_DEPS}/include")

if(GAME_WEB_THREADS)
  # Every object of a shared-memory module must be built with atomics.
  add_compile_options(-pthread)
  add_link_options(-pthread)
endif()

# web_import(TARGET ARCHIVE [DEPS target...] [INCLUDES dir...] [DEFINES def...] [LINK opt...])
function(web_import target archive)
  cmake_parse_arguments(ARG "" "" "DEPS;INCLUDES;DEFINES;LINK" ${ARGN})
  if(archive)
    if(NOT EXISTS "${WEB_LIB}/${archive}")
      message(FATAL_ERROR "${WEB_LIB}/${archive} missing: rebuild the libraries with scripts/web.sh")
    endif()
    add_library(${target} STATIC IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES IMPORTED_LOCATION "${WEB_LIB}/${archive}")
  else()
    add_library(${target} INTERFACE IMPORTED GLOBAL)
  endif()
  set(includes "${WEB_INC}")
  foreach(dir IN LISTS ARG_INCLUDES)
    list(APPEND includes "${WEB_INC}/${dir}")
  endforeach()
  # SYSTEM: their warnings are not ours.
  set_target_properties(${target} PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${includes}"
    INTERFACE_INCLUDE_DIRECTORIES "${includes}")
  if(ARG_DEPS)
    set_property(TARGET ${target} PROPERTY INTERFACE_LINK_LIBRARIES ${ARG_DEPS})
  endif()
  if(ARG_DEFINES)
    set_property(TARGET ${target} PROPERTY INTERFACE_COMPILE_DEFINITIONS ${ARG_DEFINES})
  endif()
  if(ARG_LINK)
    set_property(TARGET ${target} PROPERTY INTERFACE_LINK_OPTIONS ${ARG_LINK})
  endif()
endfunction()

web_import(Threads::Threads "")
web_import(ZLIB::ZLIB libz.a)
web_import(PNG::PNG libpng.a DEPS ZLIB::ZLIB)
web_import(Freetype::Freetype libfreetype.a DEPS ZLIB::ZLIB INCLUDES freetype2)
# SDL's audio resumes its AudioContext from the first user gesture through
# these two JS library functions; without them the link leaves them undefined.
# (Named in a file: their '$' does not survive CMake's and Ninja's quoting.)
file(WRITE "${PROJECT_BINARY_DIR}/sdl-library-funcs.json" "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
web_import(SDL2::SDL2 libSDL2.a INCLUDES SDL2
  LINK "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${PROJECT_BINARY_DIR}/sdl-library-funcs.json" -sMAX_WEBGL_VERSION=2)
web_import(SDL2_image::SDL2_image libSDL2_image.a DEPS SDL2::SDL2 PNG::PNG INCLUDES SDL2)
web_import(SDL2_ttf::SDL2_ttf libSDL2_ttf.a DEPS SDL2::SDL2 Freetype::Freetype INCLUDES SDL2)
web_import(SDL2_mixer::SDL2_mixer libSDL2_mixer.a DEPS SDL2::SDL2 INCLUDES SDL2)
web_import(box2d::box2d libbox2d.a)
web_import(SQLite::SQLite3 libsqlite3.a)
web_import(OpenSSL::Crypto libcrypto.a)
web_import(ICU::data libicudata.a)
web_import(ICU::uc libicuuc.a DEPS ICU::data)
web_import(ICU::i18n libicui18n.a DEPS ICU::uc)
web_import(nlohmann_json::nlohmann_json "")
# Header-only spdlog over header-only fmt: no compiled copy of either.
web_import(spdlog::spdlog "" DEFINES FMT_HEADER_ONLY SPDLOG_FMT_EXTERNAL)
web_import(CLI11::CLI11 "")
web_import(GTest::gtest libgtest.a)
web_import(GTest::gtest_main libgtest_main.a DEPS GTest::gtest)
web_import(GTest::gmock libgmock.a DEPS GTest::gtest)
# Marks what is found, as find_package would.
foreach(pkg SDL2 SDL2_image SDL2_ttf SDL2_mixer box2d nlohmann_json SQLite3 spdlog CLI11 OpenSSL ICU Threads GTest)
  set(${pkg}_FOUND TRUE)
endforeach()

# The ICU data trimmed to the formatting the game does (see scripts/web.sh).
file(GLOB WEB_ICU_DATA "${GAME_WEB_DEPS}/share/icu/icudt*.dat")

# The game's own code at -O2, smaller than -O3. (-Os would save 0.07 MB more of
# the wasm's 2.25 MB gzip, but its search frame costs 12 % more; the libraries
# are built -Os by scripts/web.sh.)
foreach(lang C CXX)
  string(REPLACE "-O3" "-O2" CMAKE_${lang}_FLAGS_RELEASE "${CMAKE_${lang}_FLAGS_RELEASE}")
endforeach()

# Compiler settings of every web target: C++ exceptions (the game and its
# tests throw and catch), and clang's spelling of the warnings.
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)

# The cooked content (PNG art, Ogg sounds, subset fonts) where the desktop build has it,
# ${PROJECT_BINARY_DIR}/content, so tests and packaging find it the same way.
if(NOT IS_DIRECTORY "${GAME_WEB_COOKED_DIR}")
  message(FATAL_ERROR "GAME_WEB_COOKED_DIR='${GAME_WEB_COOKED_DIR}' is no folder: scripts/web.sh cooks it")
endif()
file(GLOB_RECURSE WEB_COOKED_FILES CONFIGURE_DEPENDS "${GAME_WEB_COOKED_DIR}/*")
# The cooked fonts are the subsets of content/CMakeLists.txt.
foreach(font DejaVuSans DejaVuSans-Bold)
  if(NOT EXISTS "${GAME_WEB_COOKED_DIR}/fonts/${font}.ttf")
    message(FATAL_ERROR "${GAME_WEB_COOKED_DIR}/fonts/${font}.ttf missing: cook the content again")
  endif()
endforeach()
add_custom_command(OUTPUT "${PROJECT_BINARY_DIR}/content/.stamp"
  COMMAND ${CMAKE_COMMAND} -E copy_directory "${GAME_WEB_COOKED_DIR}" "${PROJECT_BINARY_DIR}/content"
  # What the page downloads (web-cooked/, packaged by WebApp.cmake): the art
  # with palettes where they look the same. Tests read content/, as cooked.
  COMMAND ${CMAKE_COMMAND} -E rm -rf "${PROJECT_BINARY_DIR}/web-cooked"
  COMMAND ${CMAKE_COMMAND} -E copy_directory "${GAME_WEB_COOKED_DIR}" "${PROJECT_BINARY_DIR}/web-cooked"
  COMMAND "${PROJECT_SOURCE_DIR}/scripts/web-quantise-art.sh" "${PROJECT_BINARY_DIR}/web-cooked/art"
  COMMAND ${CMAKE_COMMAND} -E touch "${PROJECT_BINARY_DIR}/content/.stamp"
  DEPENDS ${WEB_COOKED_FILES} "${PROJECT_SOURCE_DIR}/scripts/web-quantise-art.sh" VERBATIM)
add_custom_target(web_cooked_content DEPENDS "${PROJECT_BINARY_DIR}/content/.stamp")

# clang spells g++'s -Wshadow=local differently; the rest of the set is shared.
get_target_property(web_warnings game_warnings INTERFACE_COMPILE_OPTIONS)
list(REMOVE_ITEM web_warnings -Wshadow=local)
list(APPEND web_warnings -Wshadow-uncaptured-local)
set_target_properties(game_warnings PROPERTIES INTERFACE_COMPILE_OPTIONS "${web_warnings}")
