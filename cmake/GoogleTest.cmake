# Finds GoogleTest without downloading anything: an installed package first, when a test program
# links against it with this compiler and standard library, then the sources of Debian's
# googletest package, built here as C++ only. Sets HOLDING_VALUE_HAVE_GTEST and, when found,
# provides the targets holding_value_gtest and holding_value_gtest_main for the tests to link.
set(HOLDING_VALUE_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources to build the tests with when no usable installed GoogleTest is found")

set(HOLDING_VALUE_HAVE_GTEST OFF)
find_package(GTest QUIET)
if(TARGET GTest::gtest AND TARGET GTest::gtest_main)
  holding_value_links(GTest::gtest_main
    "#include <gtest/gtest.h>
     #include <string>
     class Works : public testing::TestWithParam<std::string> {};
     TEST_P(Works, WithStrings) { EXPECT_EQ(GetParam(), std::string(\"a\")); }
     INSTANTIATE_TEST_SUITE_P(Link, Works, testing::Values(std::string(\"a\")));"
    HOLDING_VALUE_INSTALLED_GTEST_LINKS)
  if(HOLDING_VALUE_INSTALLED_GTEST_LINKS)
    add_library(holding_value_gtest INTERFACE)
    target_link_libraries(holding_value_gtest INTERFACE GTest::gtest)
    add_library(holding_value_gtest_main INTERFACE)
    target_link_libraries(holding_value_gtest_main INTERFACE GTest::gtest_main)
    set(HOLDING_VALUE_HAVE_GTEST ON)
  else()
    message(STATUS "The installed GoogleTest does not link and run with this compiler and "
                   "standard library; looking for its sources instead")
  endif()
endif()

if(NOT HOLDING_VALUE_HAVE_GTEST)
  # Debian's package holds googletest/ and googlemock/ side by side; a plain checkout of
  # googletest/ alone has src/ at its top.
  set(gtest_root "${HOLDING_VALUE_GTEST_SOURCE_DIR}/googletest")
  if(NOT EXISTS "${gtest_root}/src/gtest-all.cc")
    set(gtest_root "${HOLDING_VALUE_GTEST_SOURCE_DIR}")
  endif()
  if(EXISTS "${gtest_root}/src/gtest-all.cc" AND EXISTS "${gtest_root}/src/gtest_main.cc")
    find_package(Threads REQUIRED)
    add_library(holding_value_gtest STATIC EXCLUDE_FROM_ALL "${gtest_root}/src/gtest-all.cc")
    target_include_directories(holding_value_gtest SYSTEM PUBLIC "${gtest_root}/include")
    target_include_directories(holding_value_gtest PRIVATE "${gtest_root}")
    target_link_libraries(holding_value_gtest PUBLIC Threads::Threads)
    add_library(holding_value_gtest_main STATIC EXCLUDE_FROM_ALL "${gtest_root}/src/gtest_main.cc")
    target_link_libraries(holding_value_gtest_main PUBLIC holding_value_gtest)
    set(HOLDING_VALUE_HAVE_GTEST ON)
    message(STATUS "Tests use the GoogleTest sources in ${gtest_root}")
  endif()
endif()

if(NOT HOLDING_VALUE_HAVE_GTEST)
  message(STATUS "Tests are left out: no GoogleTest that links was found. To build them, install "
                 "it (Debian: apt-get install libgtest-dev, or the googletest source package) or "
                 "set HOLDING_VALUE_GTEST_SOURCE_DIR to its sources, then configure again.")
endif()
