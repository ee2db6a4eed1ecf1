# Tests of the Windows user-interface layer, run under wine64, and the stub
# main application they (and the installer's end-to-end test) start.
if(NOT WIN32 OR NOT NIMBAL_BUILD_TESTS)
  return()
endif()

nimbal_test_dir(platform_windows_ui_test windows_ui_test_dir)

# Stands in for Tarvo_Nimbal.exe: records how it was started, beside itself.
add_executable(tarvo_nimbal_stub WIN32 ${CMAKE_CURRENT_LIST_DIR}/tests/stub_main_application.cpp)
set_target_properties(tarvo_nimbal_stub PROPERTIES
  OUTPUT_NAME Tarvo_Nimbal
  RUNTIME_OUTPUT_DIRECTORY ${windows_ui_test_dir})
target_link_options(tarvo_nimbal_stub PRIVATE -municode)
target_link_libraries(tarvo_nimbal_stub PRIVATE nimbal_flags)

nimbal_add_test(platform_windows_ui_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/argument_text_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/file_search_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/process_start_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/scratch_folder.cpp
  LIBRARIES nimbal_platform_ui)
add_dependencies(platform_windows_ui_test tarvo_nimbal_stub)
