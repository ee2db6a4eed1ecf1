# Byte-identical binaries from one checkout to the next: no build paths in
# them (__FILE__, debug information) and no link time in the PE header.
# On by default for Windows, whose files are shipped; a Linux debug build
# keeps absolute paths for its debugger and sanitizer reports.
option(NIMBAL_REPRODUCIBLE "Leave build paths and time stamps out of the binaries" ${WIN32})
if(NIMBAL_REPRODUCIBLE)
  add_compile_options(
    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=>"
    "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}/=build/>")
  if(WIN32)
    add_link_options(-Wl,--no-insert-timestamp)
  endif()
endif()
