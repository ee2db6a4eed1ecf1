# Core platform layer: text conversion for the UnZip library, loading a
# shared library by full path, the executable's folder, the password prompt.
add_library(nimbal_platform_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/password_prompt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shared_library.cpp)
if(WIN32)
  set(core_platform_dir ${CMAKE_CURRENT_LIST_DIR}/windows)
  set(core_platform_suffix windows)
else()
  set(core_platform_dir ${CMAKE_CURRENT_LIST_DIR}/posix)
  set(core_platform_suffix posix)
endif()
target_sources(nimbal_platform_core PRIVATE
  ${core_platform_dir}/ansi_text_${core_platform_suffix}.cpp
  ${core_platform_dir}/executable_folder_${core_platform_suffix}.cpp
  ${core_platform_dir}/shared_library_${core_platform_suffix}.cpp)
if(NOT WIN32)
  # The terminal stands in for the window system; nimbal-unzip uses it too.
  target_sources(nimbal_platform_core PRIVATE ${core_platform_dir}/terminal.cpp)
endif()
target_include_directories(nimbal_platform_core PUBLIC ${PROJECT_SOURCE_DIR})
# The library's UTF-8 decoder, one for the whole project (header only).
target_link_libraries(nimbal_platform_core PUBLIC ${CMAKE_DL_LIBS} PRIVATE unzip_support nimbal_flags)

if(NIMBAL_BUILD_TESTS)
  nimbal_add_test(platform_core_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/platform_core_test.cpp
    LIBRARIES nimbal_platform_core)
endif()
