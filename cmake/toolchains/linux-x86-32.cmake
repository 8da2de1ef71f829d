# Builds for 32-bit x86 Linux on a 64-bit x86 machine with the native GCC or Clang and -m32.
# Debian needs lib32stdc++-12-dev and libc6-dev-i386, and the kernel's 32-bit headers: those of
# g++-multilib, or of linux-libc-dev-i386-cross where g++-multilib cannot be installed beside
# another cross compiler.
#
#   cmake -S . -B build-x86-32 --toolchain cmake/toolchains/linux-x86-32.cmake
# Not a cross-build: the machine runs what it builds, tests included.
set(flags "-m32")
if(NOT EXISTS /usr/include/asm AND EXISTS /usr/i686-linux-gnu/include/asm)
  string(APPEND flags " -isystem /usr/i686-linux-gnu/include")
endif()
set(CMAKE_C_FLAGS_INIT "${flags}")
set(CMAKE_CXX_FLAGS_INIT "${flags}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
