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

# web_unit_test(NAME DIRS dir... DEPS target... [SKIP gtest-pattern...]): one node
# executable, one CTest test. SKIP names cases that cannot run in this build
# (each with its reason beside the call).
function(web_unit_test name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS;SKIP" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${dir}/*.cpp")
    foreach(src IN LISTS found)
      file(READ "${src}" text)
      # The test headers it includes count too (two levels: fixtures of fixtures).
      foreach(level 1 2)
        string(REGEX MATCHALL "#include \"tests/[^\"]+\\.h\"" included "${text}")
        foreach(line IN LISTS included)
          string(REGEX REPLACE "#include \"([^\"]+)\"" "\\1" header "${line}")
          if(EXISTS "${PROJECT_SOURCE_DIR}/${header}")
            file(READ "${PROJECT_SOURCE_DIR}/${header}" more)
            string(APPEND text "${more}")
          endif()
        endforeach()
      endforeach()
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
  # -O1 at link: the objects are optimised already; the whole-module passes
  # would cost CI a minute per suite and change nothing a test sees.
  target_link_options(${name} PRIVATE -O1 -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1
    -sALLOW_MEMORY_GROWTH=1 -sTOTAL_STACK=8MB "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/web/node-env.js")
  add_dependencies(${name} web_cooked_content)
  set(filter "")
  if(ARG_SKIP)
    list(JOIN ARG_SKIP ":" skipped)
    set(filter "--gtest_filter=-${skipped}")
  endif()
  add_test(NAME ${name} COMMAND ${WEB_NODE} --no-experimental-fetch "$<TARGET_FILE:${name}>" ${filter})
  # The trimmed ICU data from the library cache (the page has it at /icu).
  get_filename_component(icu_dir "${WEB_ICU_DATA}" DIRECTORY)
  # A temporary folder per suite and build: in wasm every process id is the
  # same, so the fixtures' "name + pid" folders would collide between suites
  # running at once (and between checkouts on one machine).
  set(tmp "${CMAKE_CURRENT_BINARY_DIR}/tmp/${name}")
  file(MAKE_DIRECTORY "${tmp}")
  set_tests_properties(${name} PROPERTIES LABELS web-unit TIMEOUT 600 ENVIRONMENT
    "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;GAME_CONTENT_DIR=${PROJECT_SOURCE_DIR}/content;GAME_COOKED_DIR=${PROJECT_BINARY_DIR}/content;ICU_DATA=${icu_dir};TMPDIR=${tmp}")
endfunction()

find_program(WEB_NODE node REQUIRED)
# Skipped here: cases that start threads of their own or check that work ran
# on another thread (the single-threaded build runs worker tasks inline), and
# the one that opens a window (node has none).
if(GAME_WEB_THREADS)
  set(WEB_THREAD_CASES "")
else()
  set(WEB_THREAD_CASES DispatcherTest.FeedsFromManyThreadsInOrderPerThread SequenceTest.HopsToWorkerAndBack)
  set(WEB_AD_THREAD_CASES AdControllerTest.RewardAndClosedStepsRunLaterOnTheMainThreadInDeliveryOrder
    AdControllerTest.CallbackReactions
    AdControllerTest.APlacementMarksTheRecordsOfItsShowWhateverThreadTheyArriveOnAndEndsWithIt)
endif()
web_unit_test(engine_tests DIRS tests/engine DEPS engine SKIP ${WEB_THREAD_CASES} DisplayWindowTest.*)
web_unit_test(game_tests DIRS tests/shell tests/levels DEPS game)
web_unit_test(ads_tests DIRS tests/ads DEPS ads SKIP ${WEB_AD_THREAD_CASES})
if(NOT GAME_WEB_THREADS)
  set(WEB_PLATFORM_THREAD_CASES AdMediationTest.LoadsByItselfAfterTheDelayOnTheSdkThread
    AdMediationTest.ScriptedModeDeliversOnTheCallersThreadOnly AnalyticsServiceTest.SafeFromSeveralThreads)
  set(WEB_SERVICES_THREAD_CASES SingletonObject.SameInstanceAndOneOnCreatedAcrossThreads
    RemoteConfigManagerTest.FailedFetchStillCompletesAndDefaultsWin)
  set(WEB_ANALYTICS_THREAD_CASES GameAnalyticsTest.TheReadinessFlagWrittenOnAWorkerLandsOnTheMainThread)
endif()
# Cases that move the process to another time zone (TZ): the browser's C
# library has one zone, the page's, and no zone database to switch to.
set(WEB_ZONE_CASES DateTimeStoredText.DaylightSavingOffsetFollowsTheDate
  DateTimeStoredText.LocalTimeKeepsTheInstantAcrossZones DateTimeValue.ElapsedTimeBetweenStoredTimesIgnoresAZoneChange
  StoredDateTime.FirstOpenReadsTheSameInstantAfterAZoneChange)
web_unit_test(platform_tests DIRS tests/platform DEPS platform SKIP ${WEB_PLATFORM_THREAD_CASES})
web_unit_test(services_tests DIRS tests/services DEPS services analytics
  SKIP ${WEB_SERVICES_THREAD_CASES} ${WEB_ZONE_CASES})
web_unit_test(analytics_tests DIRS tests/analytics DEPS analytics SKIP ${WEB_ANALYTICS_THREAD_CASES})
