# Encodes every WAV a cook tool wrote into Ogg Vorbis beside the other cooked
# content: the desktop's SDL_mixer and the web build's (stb_vorbis) play the
# same files, at a tenth of the WAV's bytes.
#   cmake -DWAV_DIR=... -DOUT_DIR=... -DOGGENC=... -DSTAMP=... -P EncodeSounds.cmake
# Music (long clips) takes a lower quality than the short effects, whose
# attacks would smear first.
foreach(var WAV_DIR OUT_DIR OGGENC STAMP)
  if(NOT ${var})
    message(FATAL_ERROR "EncodeSounds.cmake: ${var} not set")
  endif()
endforeach()
set(EFFECT_QUALITY 4)
set(MUSIC_QUALITY 2)
set(MUSIC_MIN_BYTES 1000000)  # ~6 s of 44.1 kHz stereo 16-bit: longer is music

file(GLOB wavs "${WAV_DIR}/*.wav")
if(NOT wavs)
  message(FATAL_ERROR "EncodeSounds.cmake: no .wav in ${WAV_DIR}")
endif()
file(MAKE_DIRECTORY "${OUT_DIR}")
# A WAV left by an older cook would be found before nothing: the cooked
# folder holds only what this step writes.
file(GLOB stale "${OUT_DIR}/*.wav")
if(stale)
  file(REMOVE ${stale})
endif()
foreach(wav IN LISTS wavs)
  get_filename_component(name "${wav}" NAME_WE)
  file(SIZE "${wav}" bytes)
  set(quality ${EFFECT_QUALITY})
  if(bytes GREATER MUSIC_MIN_BYTES)
    set(quality ${MUSIC_QUALITY})
  endif()
  # Fixed serial number: the same WAV gives the same bytes on every machine.
  execute_process(COMMAND "${OGGENC}" --quiet --discard-comments --serial 1 -q ${quality}
                          -o "${OUT_DIR}/${name}.ogg.tmp" "${wav}"
                  RESULT_VARIABLE result ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "oggenc failed on ${wav}: ${error}")
  endif()
  file(RENAME "${OUT_DIR}/${name}.ogg.tmp" "${OUT_DIR}/${name}.ogg")
endforeach()
file(TOUCH "${STAMP}")
