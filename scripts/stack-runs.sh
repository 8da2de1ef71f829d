#!/usr/bin/env bash
# Runs every path of the end-to-end tests RUNS times on each stack size given, in KiB, and a
# program of the same libraries that writes one line with the standard streams as often beside
# them, and prints how many runs of each failed. The least stack on which every path passes all
# its runs is the one the README promises and the small-stack tests run on.
#
#   bash scripts/stack-runs.sh BUILD RUNS KIB...    e.g. bash scripts/stack-runs.sh build 200 12 16
set -euo pipefail
build=$1 runs=$2
shift 2
for kib in "$@"; do
  reference_failed=0
  for ((i = 0; i < runs; ++i)); do
    output=$(env -i /bin/sh -c "ulimit -s $kib && exec \"\$0\"" "$build/tests/start_reference" \
             2> /dev/null) || true
    [[ $output == started ]] || reference_failed=$((reference_failed + 1))
  done
  log=$(mktemp)
  "$build/tests/e2e_tests" --gtest_filter='*OnASixteenKibibyteStack*' --gtest_repeat="$runs" \
    --stack-kib="$kib" > "$log" 2>&1 || true
  # Each failed run is named once as it fails and once more in its repeat's summary.
  failed=$(grep -c '^\[  FAILED  \] .*OnASixteenKibibyteStack.*([0-9]* ms)$' "$log" || true)
  paths=$(grep -c '^\[       OK \] .*OnASixteenKibibyteStack' "$log" || true)
  echo "$kib KiB: the one-line program failed $reference_failed of $runs runs;" \
       "the paths failed $failed of $((failed + paths)) runs"
  rm -f "$log"
done
