# Tests: GoogleTest, one CTest per test binary. Each test binary gets a
# folder of its own so that what it loads beside itself (a test double of
# the library, say) never mixes with the shipping files in bin/.
if(NOT NIMBAL_BUILD_TESTS)
  return()
endif()

if(CMAKE_CROSSCOMPILING)
  # Built from Debian's sources with the same toolchain as the tests.
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest
                   EXCLUDE_FROM_ALL SYSTEM)
  # GoogleTest's own sources do not build under our -Wundef.
  foreach(t gtest gtest_main gmock gmock_main)
    target_compile_options(${t} PRIVATE -Wno-undef)
  endforeach()
  if(NOT TARGET GTest::gtest_main)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
    add_library(GTest::gmock ALIAS gmock)
  endif()
  if(NIMBAL_RUN_TESTS)
    # Every test binary runs under wine64 with a prefix of this build's own.
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${CMAKE_SOURCE_DIR}/cmake/wine-run.sh ${CMAKE_BINARY_DIR}/wineprefix)
  endif()
else()
  find_package(GTest REQUIRED)
endif()

set(NIMBAL_TEST_OUTPUT_ROOT ${CMAKE_BINARY_DIR}/tests)

# nimbal_add_test(NAME SOURCES src... [LIBRARIES lib...])
function(nimbal_add_test name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest_main GTest::gmock ${arg_LIBRARIES})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${NIMBAL_TEST_OUTPUT_ROOT}/${name}
    LIBRARY_OUTPUT_DIRECTORY ${NIMBAL_TEST_OUTPUT_ROOT}/${name})
  if(NIMBAL_RUN_TESTS)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  endif()
endfunction()

# The folder a test binary runs from, for what must sit beside it.
function(nimbal_test_dir name out)
  set(${out} ${NIMBAL_TEST_OUTPUT_ROOT}/${name} PARENT_SCOPE)
endfunction()
