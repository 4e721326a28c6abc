cmake_minimum_required(VERSION 3.25)
# cmake -DSOURCE_DIR=... -P cmake/WebCompat.cmake
# Fails when code that the web build compiles uses what the web build's C++
# library (libc++ 14 of emscripten 3.1.6) lacks, so the desktop build catches
# it first. Coroutines come through engine/core/Coroutine.h only, number
# text through engine/data/NumberText.h.

set(FOLDERS engine platform services analytics ads levels shell samples app
  tests/engine tests/platform tests/services tests/analytics tests/ads tests/levels tests/shell tests/support tests/web)
# The bridges themselves: the one place each missing piece is handled.
set(BRIDGES engine/core/Coroutine.h engine/data/NumberText.h engine/data/NumberText.cpp)

# pattern => what to write instead
set(RULES
  "#[ \t]*include[ \t]*<coroutine> => include \"engine/core/Coroutine.h\""
  "#[ \t]*include[ \t]*<ranges> => iterator loops, <algorithm>, levels/utilities/RangeTraits.h"
  "std::ranges:: => the <algorithm> form with iterators"
  "std::views:: => levels/utilities/LazyView.h or a loop"
  "#[ \t]*include[ \t]*<format> => std::to_string, a stream, or spdlog's formatting"
  "std::format[ \t]*\\( => std::to_string, a stream, or spdlog's formatting"
  "std::bit_cast => std::memcpy into the target type"
  "std::(from|to)_chars => engine/data/NumberText.h (no floating-point forms on the web)"
  "std::jthread => std::thread with an explicit stop flag and join"
  "std::stop_token => std::atomic<bool> stop flag"
  "#[ \t]*include[ \t]*<source_location> => __FILE__ and __LINE__"
  "std::source_location => __FILE__ and __LINE__"
  "#[ \t]*include[ \t]*<memory_resource> => a plain allocator"
  "make_shared<[^>;]*\\[\\]> => std::shared_ptr<T[]>(new T[n]()) or a std::vector"
)

set(failures "")
foreach(folder IN LISTS FOLDERS)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH rel "${SOURCE_DIR}" "${file}")
    if(rel IN_LIST BRIDGES)
      continue()
    endif()
    file(READ "${file}" text)
    string(REGEX REPLACE "//[^\n]*" "" text "${text}")  # comments may name what code may not
    foreach(rule IN LISTS RULES)
      string(FIND "${rule}" " => " sep)
      string(SUBSTRING "${rule}" 0 ${sep} pattern)
      math(EXPR after "${sep} + 4")
      string(SUBSTRING "${rule}" ${after} -1 instead)
      if(text MATCHES "${pattern}")
        # Only now look for the line, for the message.
        file(STRINGS "${file}" hits REGEX "^[^/]*${pattern}")
        set(hit "${pattern}")
        if(hits)
          list(GET hits 0 hit)
          string(STRIP "${hit}" hit)
        endif()
        string(APPEND failures "${rel}: \"${hit}\": the web build cannot compile this; use ${instead}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
