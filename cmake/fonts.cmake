# The two fonts come from the npm registry's Google-font packages, pinned and
# checked. They are fetched once into the build folder; nothing is kept in the
# repository. A missing npm, no network or a wrong checksum stops the build
# with a message that says which. A build that cannot reach npm (the release's
# build root) is given a folder that already holds them; `cmake
# -DLMRK_FONT_DIR=<dir> -P cmake/fonts.cmake` fills one.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set(LMRK_FONT_DIR "${CMAKE_BINARY_DIR}/fonts" CACHE PATH "folder of the fonts, fetched into it when missing")
endif()

function(lmrk_font package version sha256 ttf_in_package out_name)
  string(REPLACE "/" "-" stem "${package}")
  string(REPLACE "@" "" stem "${stem}")
  set(tgz "${LMRK_FONT_DIR}/${stem}-${version}.tgz")
  if(NOT EXISTS "${LMRK_FONT_DIR}/${out_name}")
    find_program(NPM npm)
    if(NOT NPM)
      message(FATAL_ERROR "fonts: npm is needed to fetch ${package}@${version} (apt-get install npm)")
    endif()
    file(MAKE_DIRECTORY "${LMRK_FONT_DIR}/pack")
    execute_process(COMMAND "${NPM}" pack --silent "${package}@${version}"
                    WORKING_DIRECTORY "${LMRK_FONT_DIR}/pack"
                    RESULT_VARIABLE rc OUTPUT_VARIABLE packed ERROR_VARIABLE err
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "fonts: npm pack ${package}@${version} failed (${rc}): ${err}")
    endif()
    file(RENAME "${LMRK_FONT_DIR}/pack/${packed}" "${tgz}")
    file(SHA256 "${tgz}" got)
    if(NOT got STREQUAL sha256)
      file(REMOVE "${tgz}")
      message(FATAL_ERROR "fonts: ${package}@${version} has checksum ${got}, expected ${sha256}")
    endif()
    file(ARCHIVE_EXTRACT INPUT "${tgz}" DESTINATION "${LMRK_FONT_DIR}/${stem}"
         PATTERNS "package/${ttf_in_package}" package/LICENSE_FONT)
    configure_file("${LMRK_FONT_DIR}/${stem}/package/${ttf_in_package}" "${LMRK_FONT_DIR}/${out_name}" COPYONLY)
    string(REPLACE ".ttf" "-OFL.txt" licence "${out_name}")
    configure_file("${LMRK_FONT_DIR}/${stem}/package/LICENSE_FONT" "${LMRK_FONT_DIR}/${licence}" COPYONLY)
  endif()
endfunction()

lmrk_font(@expo-google-fonts/marcellus 0.4.1
  a51e585ffa6ece158a2d5d45d1795c50609f98885a0bba3dd8798c16cb95a12c
  400Regular/Marcellus_400Regular.ttf Marcellus.ttf)
lmrk_font(@expo-google-fonts/nunito 0.4.2
  0587c2bb273575fcd9238db5ea4405a65cb4f7ae8fcadfbef059c1b16ef8e773
  400Regular/Nunito_400Regular.ttf Nunito.ttf)

if(CMAKE_SCRIPT_MODE_FILE)
  return()
endif()
install(FILES "${LMRK_FONT_DIR}/Marcellus.ttf" "${LMRK_FONT_DIR}/Marcellus-OFL.txt"
              "${LMRK_FONT_DIR}/Nunito.ttf" "${LMRK_FONT_DIR}/Nunito-OFL.txt"
        DESTINATION game/fonts)
