#!/usr/bin/env bash
# Cross-builds holding-value.exe with MinGW-w64, packs it into a zip, and runs the end-to-end tests
# against it under Wine, with the wait done by the Windows command processor.
# Needs Debian's g++-mingw-w64-x86-64 and wine (and wine64), besides what the native build needs.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset mingw
cmake --build --preset mingw
cmake --build --preset mingw --target run_in_job
(cd build-mingw && cpack -G ZIP)

# A Wine prefix of the run's own: its first start takes several seconds, and nothing of the
# machine's user is touched. No Mono or Gecko is wanted for a console program.
export WINEPREFIX="$PWD/build-mingw/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Without address randomization, as the test programs start Wine: Wine without its preloader
# finds an address a Windows process needs under its loader's heap about once in a thousand
# starts, and making a prefix starts many processes.
fixed=()
if setarch "$(uname -m)" -R true 2>/dev/null; then fixed=(setarch "$(uname -m)" -R); fi
"${fixed[@]}" wine cmd /c exit > /dev/null 2>&1 || true
# Wine goes on setting the new prefix up after that command; its server ends once all of that is
# done, so that no test meets a prefix half made.
wineserver -w || true

cmake -S . -B build-wine -DHOLDING_VALUE_BENCHMARKS=OFF \
  -DHOLDING_VALUE_WINDOWS_PROGRAM="$PWD/build-mingw/holding-value.exe" \
  -DHOLDING_VALUE_WINDOWS_JOB_RUNNER="$PWD/build-mingw/run_in_job.exe"
cmake --build build-wine --parallel "$(getconf _NPROCESSORS_ONLN)" --target e2e_tests wine_console_tests wine_job_tests
ctest --test-dir build-wine -L wine --output-on-failure
