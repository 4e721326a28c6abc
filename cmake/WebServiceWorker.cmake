# Writes sw.js from web/sw.js.in: the list of the build's files with the
# SHA-256 of each, and the build's hash (of that list), which names its cache.
#   cmake -DDIR=build-web -DFILES="index.html;game.js;..." -DTEMPLATE=sw.js.in -DOUT=sw.js -P WebServiceWorker.cmake
set(entries "")
set(all "")
foreach(file IN LISTS FILES)
  if(NOT EXISTS "${DIR}/${file}")
    message(FATAL_ERROR "WebServiceWorker.cmake: ${DIR}/${file} missing")
  endif()
  file(SHA256 "${DIR}/${file}" hash)
  list(APPEND entries "[\"${file}\", \"${hash}\"]")
  string(APPEND all "${file} ${hash}\n")
endforeach()
list(JOIN entries ",\n  " joined)
set(WEB_SW_FILES "[\n  ${joined}\n]")
string(SHA256 build_hash "${all}")
string(SUBSTRING "${build_hash}" 0 16 WEB_SW_BUILD)
configure_file("${TEMPLATE}" "${OUT}.tmp" @ONLY)
file(RENAME "${OUT}.tmp" "${OUT}")
