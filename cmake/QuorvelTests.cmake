# The tests, switched with CMake's own BUILD_TESTING (CTest), and GoogleTest
# for them: an installed one (find_package), else its sources, built with the
# tests: those in QUORVEL_GTEST_SOURCE_DIR, or those that Debian's googletest
# package puts in /usr/src/googletest, which the Windows cross build uses, as
# no GoogleTest is installed for its target.
# Where neither is there and BUILD_TESTING was not asked for, the tool alone
# is built, with a message; -DBUILD_TESTING=ON then says what is missing.
set(QUORVEL_GTEST_SOURCE_DIR "" CACHE PATH
  "GoogleTest's sources, built with the tests instead of an installed GoogleTest")
set(quorvel_gtest_source_dir "${QUORVEL_GTEST_SOURCE_DIR}")
if(NOT quorvel_gtest_source_dir)
  find_package(GTest QUIET)
  if(NOT GTest_FOUND AND EXISTS /usr/src/googletest/CMakeLists.txt)
    set(quorvel_gtest_source_dir /usr/src/googletest)
  endif()
endif()
if(quorvel_gtest_source_dir OR GTest_FOUND)
  set(quorvel_gtest_available ON)
else()
  set(quorvel_gtest_available OFF)
endif()
if(NOT DEFINED CACHE{BUILD_TESTING} AND NOT quorvel_gtest_available)
  message(STATUS "Tests are off: GoogleTest was not found (Debian: libgtest-dev)")
  set(BUILD_TESTING OFF CACHE BOOL "Build the tests")
endif()
include(CTest)

if(NOT BUILD_TESTING)
  return()
endif()
if(NOT quorvel_gtest_available AND CMAKE_CROSSCOMPILING)
  message(FATAL_ERROR "The tests need GoogleTest's sources, which a cross build compiles, and "
    "none were found. Install them with scripts/install-packages.sh googletest (Debian's, in "
    "/usr/src/googletest), or set QUORVEL_GTEST_SOURCE_DIR to others, then configure again.")
elseif(NOT quorvel_gtest_available)
  message(FATAL_ERROR "The tests need GoogleTest, which was not found. Install it (Debian: "
    "libgtest-dev), point CMAKE_PREFIX_PATH at it, set QUORVEL_GTEST_SOURCE_DIR to its sources, "
    "or configure with -DBUILD_TESTING=OFF.")
endif()
if(quorvel_gtest_source_dir AND NOT TARGET GTest::gtest)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory("${quorvel_gtest_source_dir}" "${PROJECT_BINARY_DIR}/_deps/googletest"
    EXCLUDE_FROM_ALL)
  # Its own build names them GTest::gtest and GTest::gtest_main from 1.11 on.
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endif()
message(STATUS "Tests are on")
