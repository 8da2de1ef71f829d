# Finds GoogleTest without downloading anything: an installed package first, then the sources of
# Debian's googletest package. Sets HOLDING_VALUE_HAVE_GTEST and, when found, provides the targets
# GTest::gtest and GTest::gtest_main.
set(HOLDING_VALUE_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources to build the tests with when no installed GoogleTest is found")

set(HOLDING_VALUE_HAVE_GTEST OFF)
find_package(GTest QUIET)
if(TARGET GTest::gtest AND TARGET GTest::gtest_main)
  set(HOLDING_VALUE_HAVE_GTEST ON)
elseif(EXISTS "${HOLDING_VALUE_GTEST_SOURCE_DIR}/CMakeLists.txt")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory("${HOLDING_VALUE_GTEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest"
                   EXCLUDE_FROM_ALL SYSTEM)
  # Newer GoogleTest sources name their targets this way themselves.
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
  set(HOLDING_VALUE_HAVE_GTEST ON)
  message(STATUS "Tests use the GoogleTest sources in ${HOLDING_VALUE_GTEST_SOURCE_DIR}")
else()
  message(STATUS "Tests are left out: GoogleTest was not found. To build them, install it "
                 "(Debian: apt-get install libgtest-dev, or the googletest source package) or "
                 "set HOLDING_VALUE_GTEST_SOURCE_DIR to its sources, then configure again.")
endif()
