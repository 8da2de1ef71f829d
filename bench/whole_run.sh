#!/usr/bin/env bash
# Times whole runs of holding-value on generated holdings files against a single-threaded,
# stable GNU sort of the same file, and reports for each size the medians and spread, their
# ratio and the program's peak memory against the file's size. Also times the floor under such a
# run: the program's own output written again, one line and one flush at a time, with nothing
# else done (bench/write_lines), and from the two the program's own work: (run - writes alone) /
# sort. The three are run in turn, a series at a time, each kept on one processor, output to the
# null device. Checks that the ordering matches the literal exchange sort at sizes that one can
# finish.
#
#   [PROCESSOR=N] bench/whole_run.sh [BUILD_DIR] [RUNS] [SIZES...]
#                     (defaults: processor 1, build 7 1000000 10000000)
# Sizes above a million are run at most 5 times. Needs Debian's time package; uses taskset
# (util-linux) when it is there, to keep every run on PROCESSOR: pick one that nothing else uses.
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"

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
# The median, least and greatest of a column of figures.
spread() { sort -g | awk '{ v[NR] = $1 } END { printf "%s (%s to %s)", v[int((NR + 1) / 2)], v[1], v[NR] }'; }
pin=()
command -v taskset > /dev/null && pin=(taskset -c "${PROCESSOR:-1}")
# Wall time in seconds, to the microsecond, and peak resident memory in KiB of one command.
measure() {
  local start end
  start=$(date +%s%N)
  "${pin[@]}" /usr/bin/time -f '%M' -o "$work/time" "$@"
  end=$(date +%s%N)
  printf '%s %s\n' "$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", (e - s) / 1e9 }')" \
    "$(cat "$work/time")"
}

for count in "${sizes[@]}"; do
  file=$work/holdings.txt
  "$build/bench/generate_holdings" "$count" 1 > "$file"
  symbol=$(sed -n 2p "$file" | cut -d' ' -f1)
  printf '%s\n%s\n' "$file" "$symbol" > "$work/typed"
  bytes=$(stat -c %s "$file")
  times=$runs
  ((count <= 1000000 || times <= 5)) || times=5
  # The output once, for the writes alone to write again; the timed runs write to the null device.
  "$program" < "$work/typed" > "$work/out"
  "$writeLines" "$work/out" > "$work/rewritten"
  cmp -s "$work/out" "$work/rewritten" || { echo "write_lines changed the output" >&2; exit 1; }
  : > "$work/program" && : > "$work/sort" && : > "$work/floor" && : > "$work/own"
  for ((run = 0; run < times; run++)); do
    measure sh -c "exec '$program' < '$work/typed' > /dev/null" >> "$work/program"
    measure sh -c "exec '$writeLines' '$work/out' > /dev/null" >> "$work/floor"
    measure sh -c "LC_ALL=C exec sort -s -k1,1 --parallel=1 -S 2G '$file' > /dev/null" \
      >> "$work/sort"
    # The program's own work in this series alone.
    paste -d' ' <(tail -n1 "$work/program") <(tail -n1 "$work/floor") <(tail -n1 "$work/sort") |
      awk '{ printf "%.3f\n", ($1 - $3) / $5 }' >> "$work/own"
  done
  programTime=$(cut -d' ' -f1 "$work/program" | median)
  sortTime=$(cut -d' ' -f1 "$work/sort" | median)
  floorTime=$(cut -d' ' -f1 "$work/floor" | median)
  programPeak=$(cut -d' ' -f2 "$work/program" | median)
  echo "holdings:           $count ($bytes bytes), $times series"
  echo "holding-value:      $(cut -d' ' -f1 "$work/program" | spread) s"
  echo "GNU sort:           $(cut -d' ' -f1 "$work/sort" | spread) s"
  awk -v p="$programTime" -v s="$sortTime" 'BEGIN { printf "time ratio:         %.2f\n", p / s }'
  awk -v f="$floorTime" -v s="$sortTime" -v l="$(wc -l < "$work/out")" \
    'BEGIN { printf "its writes alone:   %s s for %d flushed lines, %.2f of sort\n", f, l, f / s }'
  awk -v p="$programTime" -v f="$floorTime" -v s="$sortTime" \
    'BEGIN { printf "its own work:       %.3f of sort (the run less its writes alone, from the medians)\n", (p - f) / s }'
  echo "  series by series: $(spread < "$work/own")"
  awk -v k="$programPeak" -v b="$bytes" \
    'BEGIN { printf "peak memory:        %.1f MiB, %.2f times the file\n", k / 1024, k * 1024 / b }'
  rm -f "$file" "$work/out" "$work/sorted" "$work/rewritten"
done

for size in 1000 20000; do
  echo "ordering check:     $("$build/bench/compare_sorts" "$size" 7)"
done
