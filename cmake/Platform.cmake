# One always-defined 0/1 macro per platform, checked by -Wundef.
if(WIN32)
  set(NIMBAL_WINDOWS 1)
else()
  set(NIMBAL_WINDOWS 0)
endif()
add_compile_definitions(NIMBAL_WINDOWS=${NIMBAL_WINDOWS})

if(NOT WIN32)
  # 64-bit file offsets, sizes and times on 32-bit builds too: without them
  # an archive of 2 GiB or more cannot even be opened there, and an entry
  # dated after January 2038 gets a time in 1970.
  add_compile_definitions(_FILE_OFFSET_BITS=64 _TIME_BITS=64)
endif()

if(WIN32)
  # Unicode Win32 API, no min/max macros, Windows 7 as the floor.
  add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN
                          _WIN32_WINNT=0x0601)
  # The release folder is the installer and its DLL, nothing else.
  add_link_options(-static -static-libgcc -static-libstdc++)
  # zlib too: find_package would otherwise pick its import library.
  set(ZLIB_USE_STATIC_LIBS ON)
endif()
