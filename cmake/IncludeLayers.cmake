cmake_minimum_required(VERSION 3.25)
# cmake -DSOURCE_DIR=... -P cmake/IncludeLayers.cmake
# Fails when a file includes a header of a library its own library does not
# build on (directly or through the libraries it names), so the include graph
# stays a stack of layers with no circle. Keep this table beside the
# libraries in the CMakeLists files: a new library gets a line here.

# library: folders (prefixes of repository paths) | libraries it builds on
set(LAYERS
  "engine_core: engine/core engine/data engine/math engine/log engine/threading engine/settings engine/random engine/app engine/device |"
  "engine_camera: engine/camera | engine_core"
  "engine_input: engine/input | engine_core engine_camera"
  "engine_render: engine/render | engine_core engine_camera"
  "engine_ui: engine/ui | engine_core engine_camera engine_input engine_render"
  "engine_physics: engine/physics | engine_core"
  "engine_audio: engine/audio | engine_core"
  "engine_anim: engine/anim | engine_core engine_render"
  "engine_tween: engine/tween | engine_core"
  "engine_web: engine/web | engine_core"
  "engine_automation: engine/automation | engine_core engine_ui"
  "engine_android: engine/android | engine_core"
  "engine_android_jni: engine/android/JniAndroidBridge engine/android/jni | engine_android engine_core"
  "engine: engine/EngineSetup | engine_camera engine_input engine_render engine_ui engine_physics engine_audio engine_anim engine_tween engine_web engine_automation engine_android"
  "platform: platform | engine"
  "services: services | platform engine"
  "analytics: analytics | services platform engine"
  "ads: ads | analytics services platform engine"
  "samples: samples | services analytics platform engine"
  "game_utilities: levels/utilities | engine"
  "levels: levels | game_utilities engine"
  "game: shell | levels game_utilities ads analytics services platform engine"
  "tools: tools | game"
  "app: app | game samples tools engine_android_jni"
  "server: server |"
)

set(owners "")
foreach(line IN LISTS LAYERS)
  string(REGEX MATCH "^([a-z_]+): ([^|]*)\\|(.*)$" _ "${line}")
  set(lib "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" dirs)
  string(STRIP "${CMAKE_MATCH_3}" deps)
  separate_arguments(dirs)
  separate_arguments(deps)
  set(DEPS_${lib} ${deps})
  foreach(d IN LISTS dirs)
    list(APPEND owners "${d}=${lib}")
  endforeach()
  list(APPEND libs ${lib})
endforeach()

# Everything a library may include: itself and the closure of what it names.
foreach(lib IN LISTS libs)
  set(reach ${lib})
  set(todo ${DEPS_${lib}})
  while(todo)
    list(POP_FRONT todo d)
    if(NOT d IN_LIST reach)
      list(APPEND reach ${d})
      list(APPEND todo ${DEPS_${d}})
    endif()
  endwhile()
  set(REACH_${lib} ${reach})
endforeach()

function(owner_of path out)
  set(best "")
  set(bestLen 0)
  foreach(entry IN LISTS owners)
    string(REPLACE "=" ";" kv "${entry}")
    list(GET kv 0 prefix)
    list(GET kv 1 lib)
    string(LENGTH "${prefix}" n)
    string(SUBSTRING "${path}" 0 ${n} head)
    if(head STREQUAL prefix AND n GREATER bestLen)
      string(SUBSTRING "${path}" ${n} 1 next)
      if(next STREQUAL "/" OR next STREQUAL "." OR next STREQUAL "")
        set(best ${lib})
        set(bestLen ${n})
      endif()
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}"
  "${SOURCE_DIR}/engine/*.h" "${SOURCE_DIR}/engine/*.cpp" "${SOURCE_DIR}/platform/*.h" "${SOURCE_DIR}/platform/*.cpp"
  "${SOURCE_DIR}/services/*.h" "${SOURCE_DIR}/services/*.cpp" "${SOURCE_DIR}/analytics/*.h" "${SOURCE_DIR}/analytics/*.cpp"
  "${SOURCE_DIR}/ads/*.h" "${SOURCE_DIR}/ads/*.cpp" "${SOURCE_DIR}/shell/*.h" "${SOURCE_DIR}/shell/*.cpp"
  "${SOURCE_DIR}/levels/*.h" "${SOURCE_DIR}/levels/*.cpp" "${SOURCE_DIR}/samples/*.h" "${SOURCE_DIR}/samples/*.cpp"
  "${SOURCE_DIR}/tools/*.h" "${SOURCE_DIR}/tools/*.cpp" "${SOURCE_DIR}/app/*.h" "${SOURCE_DIR}/app/*.cpp"
  "${SOURCE_DIR}/server/*.h" "${SOURCE_DIR}/server/*.cpp")

set(failures 0)
foreach(f IN LISTS files)
  owner_of("${f}" from)
  if(from STREQUAL "")
    message(SEND_ERROR "${f}: in no library of the layer table")
    math(EXPR failures "${failures} + 1")
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(l IN LISTS lines)
    string(REGEX MATCH "\"([^\"]+)\"" _ "${l}")
    set(inc "${CMAKE_MATCH_1}")
    owner_of("${inc}" to)
    if(to STREQUAL "")
      continue()  # a header next to the file, or not one of ours
    endif()
    if(NOT to IN_LIST REACH_${from})
      message(SEND_ERROR "${f} (${from}) includes ${inc} (${to}), which ${from} does not build on")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include(s) break the layers")
endif()
message(STATUS "include layers hold")
