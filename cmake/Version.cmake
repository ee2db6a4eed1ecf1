# The project's version, set once in project(), reaches the code through a
# generated header and the Windows files through their version resources.
set(NIMBAL_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/nimbal_version.h.in
               ${NIMBAL_GENERATED_DIR}/nimbal_version.h @ONLY)
add_library(nimbal_version INTERFACE)
target_include_directories(nimbal_version INTERFACE ${NIMBAL_GENERATED_DIR})

# nimbal_version_resource(TARGET DESCRIPTION text TYPE APP|DLL OUT var)
# Writes the VERSIONINFO of TARGET's file and stores its path in `var`; the
# caller compiles it alone or includes it in a resource file of its own.
function(nimbal_version_resource target)
  cmake_parse_arguments(arg "" "DESCRIPTION;TYPE;OUT" "" ${ARGN})
  set(NIMBAL_RC_DESCRIPTION ${arg_DESCRIPTION})
  set(NIMBAL_RC_FILE_TYPE VFT_${arg_TYPE})
  set(NIMBAL_RC_INTERNAL_NAME ${target})
  if(arg_TYPE STREQUAL "DLL")
    set(NIMBAL_RC_FILE_NAME ${target}.dll)
  else()
    set(NIMBAL_RC_FILE_NAME ${target}.exe)
  endif()
  set(rc ${NIMBAL_GENERATED_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  set(${arg_OUT} ${rc} PARENT_SCOPE)
endfunction()
