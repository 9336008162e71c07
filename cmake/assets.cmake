# The background picture is painted by a program of the project at build time
# and embedded as the byte array LAUNCHER_BACK (launcher/back_jpg.h).
add_executable(paint_back tools/paint_back.cpp)
target_link_libraries(paint_back PRIVATE lmrk_stb)
# Painted on every build, even a debug one, so it is worth optimising.
target_compile_options(paint_back PRIVATE -O2)
# It starts no thread: ThreadSanitizer would only slow the painting down.
if(LMRK_SANITIZE STREQUAL "thread")
  lmrk_unsanitized(paint_back)
endif()
set(LMRK_BACK_JPG_CPP "${CMAKE_BINARY_DIR}/generated/back_jpg.cpp")
add_custom_command(
  OUTPUT "${LMRK_BACK_JPG_CPP}" "${CMAKE_BINARY_DIR}/generated/back.jpg"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/generated"
  COMMAND paint_back "${CMAKE_BINARY_DIR}/generated/back.jpg" "${LMRK_BACK_JPG_CPP}"
  DEPENDS paint_back
  COMMENT "Painting the background picture")
