include(CheckCXXSourceCompiles)
include(CheckCXXSourceRuns)

# Whether a program using `target` and made of `source` links and runs, with the compiler and
# flags of this build: a package built against another standard library (libstdc++ for a libc++
# build, say), or with other settings of it (the debug mode of libstdc++), does not. A
# cross-build without an emulator can only link it. The answer is kept in the cache variable
# `result`.
function(holding_value_links target source result)
  set(CMAKE_REQUIRED_LIBRARIES ${target})
  set(CMAKE_REQUIRED_QUIET ON)
  if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    check_cxx_source_compiles("${source}" ${result})
  else()
    check_cxx_source_runs("${source}" ${result})
  endif()
endfunction()
