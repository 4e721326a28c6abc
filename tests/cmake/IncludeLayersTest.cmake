cmake_minimum_required(VERSION 3.25)
# cmake -DCHECK=cmake/IncludeLayers.cmake -DLAYER_TABLE=<build>/include-layers.cmake -DWORK_DIR=<temp> -P ...
# Runs the include check on trees that each hold one planted file, with the
# build's own layer table: a fault must fail it with its message, and the
# allowed form beside it must pass (so a failure comes from the fault alone).

foreach(v CHECK LAYER_TABLE WORK_DIR)
  if(NOT ${v})
    message(FATAL_ERROR "${v} is not set")
  endif()
endforeach()

# path | contents (\n for a new line, @ for a semicolon) | expected message fragment, or PASS
set(CASES
  "tests/engine/PlantedTest.cpp|#include \"shell/GameManager.h\"|tests/engine/PlantedTest.cpp (engine_tests) includes shell/GameManager.h (game), which engine_tests does not link"
  "tests/engine/PlantedTest.cpp|#include \"engine/core/World.h\"|PASS"
  "tests/services/PlantedTest.cpp|#include \"tests/shell/ShellFixture.h\"|(services_tests) includes tests/shell/ShellFixture.h (game_tests)"
  "bench/PlantedBench.cpp|#include \"tests/support/LocalHttpServer.h\"|includes tests/support/LocalHttpServer.h (test_support)"
  "tests/unlisted/PlantedTest.cpp|#include <vector>|tests/unlisted/PlantedTest.cpp: in no target"
  "engine/render/PlantedPublic.h|#pragma once\\n#include <SDL.h>|engine/render/PlantedPublic.h: a public engine header includes <SDL.h>"
  "engine/physics/PlantedPublic.h|#include <box2d/box2d.h>|a public engine header includes <box2d/box2d.h>"
  "engine/render/PlantedPublic.h|struct SDL_Renderer@\\nclass Planted {}@|a public engine header declares SDL_ type"
  "engine/render/private/PlantedPrivate.h|#pragma once\\n#include <SDL.h>\\nstruct SDL_Renderer@|PASS"
  "engine/ui/PlantedPublic.h|#include \"engine/render/private/SdlDraw.h\"|engine/ui/PlantedPublic.h includes engine/render/private/SdlDraw.h, a private engine header"
  "shell/Planted.cpp|#include \"engine/render/private/SdlRenderer.h\"|shell/Planted.cpp includes engine/render/private/SdlRenderer.h, a private engine header"
  "engine/ui/Planted.cpp|#include \"engine/render/private/SdlRenderer.h\"|PASS"
  "levels/core/Planted.cpp|#include \"shell/GamePlayManager.h\"|(levels) includes shell/GamePlayManager.h (game), which levels does not link"
)

set(mismatches 0)
set(index 0)
foreach(c IN LISTS CASES)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 path)
  list(GET parts 1 contents)
  list(GET parts 2 expected)
  string(REPLACE "\\n" "\n" contents "${contents}")
  string(REPLACE "@" ";" contents "${contents}")
  math(EXPR index "${index} + 1")
  set(tree "${WORK_DIR}/case${index}")
  file(REMOVE_RECURSE "${tree}")
  file(WRITE "${tree}/${path}" "${contents}\n")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${tree} -DLAYER_TABLE=${LAYER_TABLE} -P "${CHECK}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \t\r\n]+" " " said "${out}${err}")
  if(expected STREQUAL "PASS")
    if(NOT result EQUAL 0)
      message(NOTICE "case ${index} (${path}: ${contents}) should pass, but the check said: ${said}")
      math(EXPR mismatches "${mismatches} + 1")
    endif()
  else()
    string(FIND "${said}" "${expected}" at)
    if(result EQUAL 0 OR at EQUAL -1)
      message(NOTICE "case ${index} (${path}: ${contents}) should fail with \"${expected}\", but the check said (exit ${result}): ${said}")
      math(EXPR mismatches "${mismatches} + 1")
    endif()
  endif()
  file(REMOVE_RECURSE "${tree}")
endforeach()
if(mismatches GREATER 0)
  message(FATAL_ERROR "${mismatches} planted case(s) not judged as expected")
endif()
message(STATUS "every planted fault fails the include check, every allowed form passes")
