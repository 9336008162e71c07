# LMRK_PORTABLE: the programs of a release, which must start on the players'
# systems and not only where they were built. They ask the system for glibc's
# own libraries and nothing else: the C++ runtime, libsodium, libcrypto, zlib, cJSON and
# SDL are linked in. The release builds them on the oldest system it serves
# (dev/portable.sh), so that they ask for no newer glibc either.
#
# Defines the same targets as the development build's pkg-config look-ups
# (PkgConfig::SDL2, ::ZLIB, ::SODIUM, ::CRYPTO, ::CJSON), so that nothing else in the
# build knows which kind it is.
set(LMRK_SDL2_PREFIX "" CACHE PATH "prefix of a static SDL 2 built with its back-ends loaded at run time")
set(LMRK_CJSON_SOURCE "" CACHE PATH "folder of Debian's cJSON source package (cJSON.c, cJSON.h)")

add_link_options(-static-libstdc++ -static-libgcc LINKER:--as-needed)

# lmrk_static_archive(<target> <archive> <pkg-config module>): an imported
# target for a Debian static archive, with the headers its module names.
function(lmrk_static_archive target archive module)
  find_library(LMRK_${target}_ARCHIVE NAMES ${archive})
  if(NOT LMRK_${target}_ARCHIVE)
    message(FATAL_ERROR "LMRK_PORTABLE: ${archive} is missing (its -dev package ships it)")
  endif()
  pkg_check_modules(LMRK_${target} REQUIRED ${module})
  add_library(PkgConfig::${target} INTERFACE IMPORTED)
  set_target_properties(PkgConfig::${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${LMRK_${target}_INCLUDE_DIRS}"
    INTERFACE_LINK_LIBRARIES "${LMRK_${target}_ARCHIVE};Threads::Threads")
endfunction()

set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
lmrk_static_archive(SODIUM libsodium.a libsodium)
lmrk_static_archive(ZLIB libz.a zlib)
# OpenSSL's libcrypto, for the download's hash only; its engines and
# providers are never loaded, but its code asks for dlopen all the same.
lmrk_static_archive(CRYPTO libcrypto.a libcrypto)
set_property(TARGET PkgConfig::CRYPTO APPEND PROPERTY INTERFACE_LINK_LIBRARIES ${CMAKE_DL_LIBS})

# SDL: its own static archive and what it asks of glibc. Its back-ends are
# opened with dlopen when a player's system has them; its dynamic API lets a
# player put their own SDL in its place (SDL_DYNAMIC_API).
if(NOT EXISTS "${LMRK_SDL2_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "LMRK_PORTABLE: LMRK_SDL2_PREFIX must name a static SDL 2 (no ${LMRK_SDL2_PREFIX}/lib/libSDL2.a)")
endif()
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
set_target_properties(PkgConfig::SDL2 PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${LMRK_SDL2_PREFIX}/include/SDL2"
  INTERFACE_COMPILE_DEFINITIONS _REENTRANT
  INTERFACE_LINK_LIBRARIES "${LMRK_SDL2_PREFIX}/lib/libSDL2.a;m;${CMAKE_DL_LIBS};Threads::Threads;rt")

# cJSON: Debian's source, compiled in. Its header goes where the code looks
# for the packaged one, <cjson/cJSON.h>.
if(NOT EXISTS "${LMRK_CJSON_SOURCE}/cJSON.c")
  message(FATAL_ERROR "LMRK_PORTABLE: LMRK_CJSON_SOURCE must name cJSON's source folder (no ${LMRK_CJSON_SOURCE}/cJSON.c)")
endif()
configure_file("${LMRK_CJSON_SOURCE}/cJSON.h" "${CMAKE_BINARY_DIR}/cjson/include/cjson/cJSON.h" COPYONLY)
add_library(lmrk_cjson STATIC "${LMRK_CJSON_SOURCE}/cJSON.c")
target_include_directories(lmrk_cjson PUBLIC "${CMAKE_BINARY_DIR}/cjson/include")
# Its code is not ours: built as it comes, without our warnings.
target_compile_options(lmrk_cjson PRIVATE -w)
add_library(PkgConfig::CJSON ALIAS lmrk_cjson)
