#!/usr/bin/env bash
# Runs the README's two Quick-start commands as a machine without an installed GoogleTest would,
# each in a build folder of its own: the run command must start the program, the test command must
# build the tests from Debian's GoogleTest sources and pass them. Without any GoogleTest, the
# program must still build and the test command must fail rather than pass on no tests.
set -euo pipefail
cd "$(dirname "$0")/.."
noGTest=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON

rm -rf build-fresh-run build-fresh-test build-fresh-none
printf 'examples/holdings.txt\nKO\n' | {
  cmake -S . -B build-fresh-run "$noGTest" && cmake --build build-fresh-run --parallel "$(getconf _NPROCESSORS_ONLN)" &&
    ./build-fresh-run/holding-value
} > build-fresh-run.log
grep -q '^Current Value: *24432.00$' build-fresh-run.log ||
  { cat build-fresh-run.log; echo "test-fresh-machine: the run command gave no report"; exit 1; }

cmake -S . -B build-fresh-test "$noGTest" && cmake --build build-fresh-test --parallel "$(getconf _NPROCESSORS_ONLN)" &&
  ctest --test-dir build-fresh-test --output-on-failure --no-tests=error || exit 1

cmake -S . -B build-fresh-none "$noGTest" -DHOLDING_VALUE_GTEST_SOURCE_DIR=/nonexistent
cmake --build build-fresh-none --parallel "$(getconf _NPROCESSORS_ONLN)"
if ctest --test-dir build-fresh-none --no-tests=error > /dev/null 2>&1; then
  echo "test-fresh-machine: ctest passed with the tests left out"
  exit 1
fi
echo "test-fresh-machine: both Quick-start commands work without an installed GoogleTest"
