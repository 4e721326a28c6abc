# The web app's icons from the game's logo: square, the logo centred on the
# page's black with a margin (a phone crops icons to its own shape).
#   cmake -DLOGO=logo.svg -DRSVG=rsvg-convert -DOUT_DIR=... -DSIZES="192;512" -P WebIcons.cmake
file(READ "${LOGO}" logo)
string(REGEX MATCH "<svg[^>]*>" open_tag "${logo}")
string(REGEX MATCH "viewBox=\"[^\"]+\"" view_box "${open_tag}")
if(NOT open_tag OR NOT view_box)
  message(FATAL_ERROR "WebIcons.cmake: ${LOGO} has no <svg ... viewBox=...> root")
endif()
string(FIND "${logo}" "${open_tag}" at)
string(LENGTH "${open_tag}" open_length)
math(EXPR inner_start "${at} + ${open_length}")
string(FIND "${logo}" "</svg>" inner_end REVERSE)
math(EXPR inner_length "${inner_end} - ${inner_start}")
string(SUBSTRING "${logo}" ${inner_start} ${inner_length} inner)
set(square "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"512\" height=\"512\" viewBox=\"0 0 512 512\">
<rect width=\"512\" height=\"512\" fill=\"#000000\"/>
<svg x=\"48\" y=\"48\" width=\"416\" height=\"416\" ${view_box} preserveAspectRatio=\"xMidYMid meet\">${inner}</svg>
</svg>
")
file(WRITE "${OUT_DIR}/icon.svg" "${square}")
foreach(size IN LISTS SIZES)
  execute_process(COMMAND "${RSVG}" -w ${size} -h ${size} -o "${OUT_DIR}/icon-${size}.png" "${OUT_DIR}/icon.svg"
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "rsvg-convert failed on the icon: ${err}")
  endif()
endforeach()
file(REMOVE "${OUT_DIR}/icon.svg")
