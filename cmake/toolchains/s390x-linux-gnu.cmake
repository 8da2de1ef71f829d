# Cross-compiles for 64-bit IBM Z, a big-endian machine, with Debian's g++-s390x-linux-gnu, and
# runs the results under qemu-user (package qemu-user). Programs are linked statically, so the
# emulator needs no copy of the target's libraries.
#
#   cmake -S . -B build-s390x --toolchain cmake/toolchains/s390x-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)

find_program(CMAKE_CXX_COMPILER NAMES s390x-linux-gnu-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES s390x-linux-gnu-gcc REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/s390x-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(QEMU_S390X_PROGRAM qemu-s390x)
if(QEMU_S390X_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_S390X_PROGRAM})
endif()
