# User-facing platform layer: the banner window, message boxes, the password
# prompt of the platform, the file search, the argument text and the start of
# the main application. The window system on Windows, the terminal on Linux.
add_library(nimbal_platform_ui STATIC)
if(WIN32)
  target_sources(nimbal_platform_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/windows/banner_window_windows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/windows/command_line_windows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/windows/file_search_windows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/windows/message_box_windows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/windows/password_dialog_windows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/windows/process_start_windows.cpp
    ${CMAKE_CURRENT_LIST_DIR}/windows/ui_failure_windows.cpp)
  target_link_libraries(nimbal_platform_ui PUBLIC user32 gdi32 comctl32 shell32)
else()
  target_sources(nimbal_platform_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/posix/banner_window_posix.cpp
    ${CMAKE_CURRENT_LIST_DIR}/posix/command_line_posix.cpp
    ${CMAKE_CURRENT_LIST_DIR}/posix/file_search_posix.cpp
    ${CMAKE_CURRENT_LIST_DIR}/posix/message_box_posix.cpp
    ${CMAKE_CURRENT_LIST_DIR}/posix/process_start_posix.cpp
    ${CMAKE_CURRENT_LIST_DIR}/posix/terminal_password_prompt.cpp)
endif()
target_link_libraries(nimbal_platform_ui PUBLIC nimbal_platform_core PRIVATE nimbal_flags)

# The Windows pieces add their own tests and resources here.
include(${CMAKE_CURRENT_LIST_DIR}/windows/ui_tests.cmake)
if(NIMBAL_BUILD_TESTS AND NOT WIN32)
  nimbal_add_test(platform_posix_ui_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/posix/tests/posix_ui_test.cpp
    LIBRARIES nimbal_platform_ui)
endif()
