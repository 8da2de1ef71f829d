#!/usr/bin/env bash
# Times whole runs of holding-value on generated holdings files against a single-threaded,
# stable GNU sort of the same file, output to a file, and reports for each size the medians,
# their ratio and the program's peak memory against the file's size. Also times the floor under
# such a run: the program's own output written again, one line and one flush at a time, with
# nothing else done. Checks that the ordering matches the literal exchange sort at sizes that
# one can finish.
#
#   bench/whole_run.sh [BUILD_DIR] [RUNS] [SIZES...]     (defaults: build 7 1000000 10000000)
# Larger sizes are run at most 3 times. Needs Debian's time package.
set -euo pipefail

build=${1:-build}
runs=${2:-7}
shift $(($# > 2 ? 2 : $#)) || true
sizes=("$@")
((${#sizes[@]})) || sizes=(1000000 10000000)
program=$build/holding-value
[ -x "$program" ] || { echo "no $program: build first" >&2; exit 2; }
[ -x "$build/bench/generate_holdings" ] || { echo "no benchmarks in $build" >&2; exit 2; }
writeLines=$build/bench/write_lines
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# Wall time in seconds and peak resident memory in KiB of one command, read from /usr/bin/time.
measure() { /usr/bin/time -f '%e %M' -o "$work/time" "$@"; cat "$work/time"; }

for count in "${sizes[@]}"; do
  file=$work/holdings.txt
  "$build/bench/generate_holdings" "$count" 1 > "$file"
  symbol=$(sed -n 2p "$file" | cut -d' ' -f1)
  printf '%s\n%s\n' "$file" "$symbol" > "$work/typed"
  bytes=$(stat -c %s "$file")
  times=$runs
  ((count <= 1000000 || times <= 3)) || times=3
  : > "$work/program" && : > "$work/sort" && : > "$work/floor"
  for ((run = 0; run < times; run++)); do
    measure sh -c "exec '$program' < '$work/typed' > '$work/out'" >> "$work/program"
    measure sh -c "LC_ALL=C exec sort -s -k1,1 --parallel=1 -S 2G '$file' > '$work/sorted'" \
      >> "$work/sort"
    measure sh -c "exec '$writeLines' '$work/out' > '$work/rewritten'" >> "$work/floor"
  done
  cmp -s "$work/out" "$work/rewritten" || { echo "write_lines changed the output" >&2; exit 1; }
  programTime=$(cut -d' ' -f1 "$work/program" | median)
  sortTime=$(cut -d' ' -f1 "$work/sort" | median)
  floorTime=$(cut -d' ' -f1 "$work/floor" | median)
  programPeak=$(cut -d' ' -f2 "$work/program" | median)
  echo "holdings:           $count ($bytes bytes), $times runs each"
  echo "holding-value:      ${programTime} s (median)"
  echo "GNU sort:           ${sortTime} s (median)"
  awk -v p="$programTime" -v s="$sortTime" 'BEGIN { printf "time ratio:         %.2f\n", p / s }'
  awk -v f="$floorTime" -v s="$sortTime" -v l="$(wc -l < "$work/out")" \
    'BEGIN { printf "its writes alone:   %s s for %d flushed lines, %.2f of sort\n", f, l, f / s }'
  awk -v p="$programTime" -v f="$floorTime" -v s="$sortTime" \
    'BEGIN { printf "its own work:       %.2f of sort (the run less its writes alone)\n", (p - f) / s }'
  awk -v k="$programPeak" -v b="$bytes" \
    'BEGIN { printf "peak memory:        %.1f MiB, %.2f times the file\n", k / 1024, k * 1024 / b }'
  rm -f "$file" "$work/out" "$work/sorted" "$work/rewritten"
done

for size in 1000 20000; do
  echo "ordering check:     $("$build/bench/compare_sorts" "$size" 7)"
done
