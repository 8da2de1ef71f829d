#!/usr/bin/env bash
# Builds the libFuzzer targets with AddressSanitizer and UndefinedBehaviorSanitizer and runs each
# for a bounded time (FUZZ_SECONDS, default 60), seeded from the test fixtures. Any finding fails
# the run; the input that caused it is left in build-fuzz/ (crash-*, leak-*, timeout-*) to become a
# regression fixture: copy it into fuzz/regressions/<target>/, where every later run replays it
# first. Needs clang and the libclang-rt-N-dev of its version N (.ci/run installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}

cmake --preset fuzz
cmake --build --preset fuzz --parallel "$(getconf _NPROCESSORS_ONLN)"

fixtures=tests/fixtures
work=build-fuzz
mkdir -p "$work/corpus-holdings" "$work/corpus-dialogue" "$work/seeds-dialogue"
# A dialogue input is a switch byte, the typed symbol and its newline, then the holdings file.
for fixture in "$fixtures"/*.txt "$fixtures"/*.bin; do
  seed=$work/seeds-dialogue/$(basename "$fixture")
  { printf '\0KO\n'; cat "$fixture"; } > "$seed"
done

# Texts on each side of the sizes the text pools treat specially, up to one past a block of its
# own (256 KiB), which -max_len must let the fuzzers reach.
long_seed() {
  local count=0 records=''
  for length in 4095 4097 8193 65537 131073 262143 262145; do
    records+="S$length $(head -c "$length" /dev/zero | tr '\0' n)# 3 0.1"$'\n'
    count=$((count + 1))
  done
  printf '%d\n%s' "$count" "$records"
}
long_seed > "$work/corpus-holdings/long-texts"
{ printf '\0S4097\n'; long_seed; } > "$work/seeds-dialogue/long-texts"

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
options=(-max_total_time="$seconds" -rss_limit_mb=2048 -max_len=1048576 -timeout=20
         -print_final_stats=1)
(cd "$work" && ./fuzz/holdings_fuzzer "${options[@]}" corpus-holdings \
  ../fuzz/regressions/holdings "../$fixtures")
(cd "$work" && ./fuzz/dialogue_fuzzer "${options[@]}" corpus-dialogue \
  ../fuzz/regressions/dialogue seeds-dialogue)
