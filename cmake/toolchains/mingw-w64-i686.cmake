# Cross-compiles for 32-bit Windows with MinGW-w64:
#
#   cmake -S . -B build-mingw-i686 --toolchain cmake/toolchains/mingw-w64-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
