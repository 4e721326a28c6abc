# game_platform_backends(target...): picks each library's platform backends.
# A source under a `browser/` folder is the browser's version of the file of
# the same name one folder up; one under `nothreads/` is the version for a
# browser build without threads (GAME_WEB_THREADS off: pages that are not
# cross-origin isolated). A build uses a backend in place of the file it
# replaces; the desktop build compiles none of them. (engine/web picks its
# request backend itself: engine/web/fetch/ in a browser.)
function(game_platform_backends)
  foreach(target IN LISTS ARGN)
    get_target_property(sources ${target} SOURCES)
    set(kept "")
    set(replaced "")
    foreach(source IN LISTS sources)
      if(source MATCHES "^(.*)/(browser|nothreads)/([^/]+)$")
        set(parent "${CMAKE_MATCH_1}")
        set(kind "${CMAKE_MATCH_2}")
        set(name "${CMAKE_MATCH_3}")
        if(EMSCRIPTEN AND (NOT kind STREQUAL "nothreads" OR NOT GAME_WEB_THREADS))
          list(APPEND kept "${source}")
          list(APPEND replaced "${parent}/${name}")
        endif()
      else()
        list(APPEND kept "${source}")
      endif()
    endforeach()
    if(replaced)
      list(REMOVE_ITEM kept ${replaced})
    endif()
    set_property(TARGET ${target} PROPERTY SOURCES ${kept})
  endforeach()
  # The stored data's mirror in IndexedDB (engine/settings/browser).
  if(EMSCRIPTEN AND TARGET engine_core)
    target_link_options(engine_core INTERFACE "-lidbfs.js")
  endif()
  # With threads, their Web Workers are made while the page loads: a worker
  # made later starts only once the main thread returns to the page, which
  # the main thread's waits for the worker pool (up to 8 threads) and the ad
  # network's thread would block.
  if(EMSCRIPTEN AND GAME_WEB_THREADS AND TARGET engine_core)
    target_link_options(engine_core INTERFACE "-sPTHREAD_POOL_SIZE=9")
  endif()
endfunction()
