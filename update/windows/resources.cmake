# The installer's Windows resources (icon, manifest, version), compiled into
# Tarvo_Nimbal_Unzip.exe, and its end-to-end test under wine64 and Xvfb.
# Included by update/CMakeLists.txt on Windows, after the executable target.
set(nimbal_resources_dir ${CMAKE_CURRENT_BINARY_DIR}/windows)
set(nimbal_icon ${nimbal_resources_dir}/Tarvo_Nimbal_Unzip.ico)
set(nimbal_manifest ${CMAKE_CURRENT_LIST_DIR}/Tarvo_Nimbal_Unzip.manifest)

# The icon's pictures are drawn at build time by our own script.
add_custom_command(OUTPUT ${nimbal_icon}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${nimbal_resources_dir}
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/make_icon.py ${nimbal_icon}
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/make_icon.py
  COMMENT "Drawing the installer's icon"
  VERBATIM)

set(NIMBAL_RC_ICON ${nimbal_icon})
set(NIMBAL_RC_MANIFEST ${nimbal_manifest})
nimbal_version_resource(Tarvo_Nimbal_Unzip DESCRIPTION "Mise-à-jour du Nimbal" TYPE APP
                        OUT NIMBAL_RC_VERSION)
configure_file(${CMAKE_CURRENT_LIST_DIR}/Tarvo_Nimbal_Unzip.rc.in
               ${nimbal_resources_dir}/Tarvo_Nimbal_Unzip.rc @ONLY)
set_source_files_properties(${nimbal_resources_dir}/Tarvo_Nimbal_Unzip.rc PROPERTIES
  OBJECT_DEPENDS "${nimbal_icon};${nimbal_manifest};${NIMBAL_RC_VERSION}")

target_sources(Tarvo_Nimbal_Unzip PRIVATE ${nimbal_resources_dir}/Tarvo_Nimbal_Unzip.rc)
target_include_directories(Tarvo_Nimbal_Unzip PRIVATE ${PROJECT_SOURCE_DIR}/platform/windows)

if(NIMBAL_BUILD_TESTS)
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/e2e ${CMAKE_CURRENT_BINARY_DIR}/windows_e2e)
endif()
