# Tests: GoogleTest, each case its own CTest named BINARY.Suite.Case, so
# that a preset can leave cases out by name (under wine, a binary whole). Each test binary gets a folder
# of its own so that what it loads beside itself (a test double of the
# library, say) never mixes with the shipping files in bin/.
if(NOT NIMBAL_BUILD_TESTS)
  return()
endif()
include(GoogleTest)

if(CMAKE_CROSSCOMPILING)
  # Built from the sources Debian's googletest package installs, with the
  # same toolchain as the tests.
  find_path(NIMBAL_GOOGLETEST_SOURCE_DIR googletest/CMakeLists.txt
            PATH_SUFFIXES src/googletest NO_CMAKE_FIND_ROOT_PATH REQUIRED
            DOC "GoogleTest's sources, for the cross builds")
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${NIMBAL_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest
                   EXCLUDE_FROM_ALL SYSTEM)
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

# nimbal_add_test(NAME [CASES_IN_PARALLEL] SOURCES src... [LIBRARIES lib...])
# CASES_IN_PARALLEL: the binary's cases keep their files apart (a scratch
# folder per process, or none), so they may run side by side.
function(nimbal_add_test name)
  cmake_parse_arguments(arg "CASES_IN_PARALLEL" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE nimbal_flags GTest::gtest_main GTest::gmock
                                        ${arg_LIBRARIES})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${NIMBAL_TEST_OUTPUT_ROOT}/${name}
    LIBRARY_OUTPUT_DIRECTORY ${NIMBAL_TEST_OUTPUT_ROOT}/${name})
  if(NIMBAL_RUN_TESTS)
    # Otherwise the cases of one binary may share its scratch files, so
    # they run one at a time, as in one run of the binary.
    set(lock RESOURCE_LOCK ${name})
    if(arg_CASES_IN_PARALLEL)
      set(lock)
    endif()
    if(WIN32)
      # Under wine a binary is one CTest, run whole: a wine start per case
      # cost more than it saved, and wine's rare silent exits at start grew
      # with the number of starts. No Windows preset leaves a case out.
      add_test(NAME ${name} COMMAND ${name})
      set_tests_properties(${name} PROPERTIES TIMEOUT 1200)
    else()
      # The cases are listed when CTest starts, through the emulator where
      # there is one. A parameter's value stays out of the name: some are
      # paths of the build.
      gtest_discover_tests(${name}
        TEST_PREFIX ${name}.
        NO_PRETTY_VALUES
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 300
        PROPERTIES TIMEOUT 600 ${lock})
    endif()
  endif()
endfunction()

# The folder a test binary runs from, for what must sit beside it.
function(nimbal_test_dir name out)
  set(${out} ${NIMBAL_TEST_OUTPUT_ROOT}/${name} PARENT_SCOPE)
endfunction()
