# Writes FILE.gz and FILE.br beside each served file, so a server sends the
# smallest encoding a browser accepts without compressing per request.
#   cmake -DFILES="a;b" -DGZIP=... -DBROTLI=... -P WebPrecompress.cmake
foreach(file IN LISTS FILES)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "WebPrecompress.cmake: ${file} missing")
  endif()
  # -n: no name or time stamp in the header, so the same file gives the same bytes.
  execute_process(COMMAND "${GZIP}" -9 -n -k -f "${file}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${file}")
  endif()
  execute_process(COMMAND "${BROTLI}" -q 9 -k -f "${file}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "brotli failed on ${file}")
  endif()
endforeach()
