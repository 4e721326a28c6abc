# The window-free unit tests of the web build: the desktop suites' sources,
# compiled with em++ and run under node against the same wasm the browser
# gets (label web-unit). Sources that stand up HTTP servers or start
# processes (cpp-httplib, the real gameserver) stay desktop-only.
set(WEB_UNIT_DESKTOP_ONLY
  "httplib\\.h|StubHttpServer|LocalHttpServer|GameServerProcess|RawCaptureServer|EventLogServer|FakeGameBackend|fork\\(|popen\\(|posix_spawn")

# The helpers of tests/support that need no server.
add_library(web_test_support STATIC "${PROJECT_SOURCE_DIR}/tests/support/LogCapture.cpp")
target_include_directories(web_test_support PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(web_test_support PUBLIC engine_core PRIVATE game_warnings)

# web_unit_test(NAME DIRS dir... DEPS target...): one node executable, one CTest test.
function(web_unit_test name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*.cpp")
    foreach(src IN LISTS found)
      file(READ "${src}" text)
      if(NOT text MATCHES "${WEB_UNIT_DESKTOP_ONLY}")
        list(APPEND sources "${src}")
      endif()
    endforeach()
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} web_test_support GTest::gtest_main GTest::gmock game_warnings)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
  target_compile_definitions(${name} PRIVATE
    GAME_SOURCE_DIR="${PROJECT_SOURCE_DIR}" GAME_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set_target_properties(${name} PROPERTIES SUFFIX ".js")
  # The host's files directly (NODERAWFS): fixtures and cooked art where the desktop tests look.
  target_link_options(${name} PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1
    -sALLOW_MEMORY_GROWTH=1 -sTOTAL_STACK=8MB "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/web/node-env.js")
  add_dependencies(${name} web_cooked_content)
  add_test(NAME ${name} COMMAND ${WEB_NODE} --no-experimental-fetch "$<TARGET_FILE:${name}>")
  set_tests_properties(${name} PROPERTIES LABELS web-unit TIMEOUT 600 ENVIRONMENT
    "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;GAME_CONTENT_DIR=${PROJECT_SOURCE_DIR}/content;GAME_COOKED_DIR=${PROJECT_BINARY_DIR}/content")
endfunction()

find_program(WEB_NODE node REQUIRED)
web_unit_test(engine_tests DIRS tests/engine DEPS engine)
web_unit_test(game_tests DIRS tests/shell tests/levels DEPS game)
web_unit_test(ads_tests DIRS tests/ads DEPS ads)
