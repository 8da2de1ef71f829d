#!/usr/bin/env bash
# Times whole runs of holding-value on a generated holdings file against a single-threaded,
# stable GNU sort of the same file, and reports the medians, their ratio and the program's peak
# memory against the file's size. Also checks that the ordering matches the literal exchange sort
# at sizes that one can finish.
#
#   bench/whole_run.sh [BUILD_DIR] [HOLDINGS] [RUNS]     (defaults: build 1000000 7)
set -euo pipefail

build=${1:-build}
count=${2:-1000000}
runs=${3:-7}
program=$build/holding-value
[ -x "$program" ] || { echo "no $program: build first" >&2; exit 2; }
[ -x "$build/bench/generate_holdings" ] || { echo "no benchmarks in $build" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/holdings.txt
"$build/bench/generate_holdings" "$count" 1 > "$file"
symbol=$(sed -n 2p "$file" | cut -d' ' -f1)
printf '%s\n%s\n' "$file" "$symbol" > "$work/typed"
bytes=$(stat -c %s "$file")

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Wall time in seconds and peak resident memory in KiB of one command, read from /usr/bin/time.
measure() { /usr/bin/time -f '%e %M' -o "$work/time" "$@" > /dev/null; cat "$work/time"; }

: > "$work/program" && : > "$work/sort"
for ((run = 0; run < runs; run++)); do
  measure sh -c "exec '$program' < '$work/typed'" >> "$work/program"
  measure env LC_ALL=C sort -s -k1,1 --parallel=1 "$file" >> "$work/sort"
done

programTime=$(cut -d' ' -f1 "$work/program" | median)
sortTime=$(cut -d' ' -f1 "$work/sort" | median)
programPeak=$(cut -d' ' -f2 "$work/program" | median)
echo "holdings:           $count ($bytes bytes)"
echo "runs:               $runs"
echo "holding-value:      ${programTime} s (median)"
echo "GNU sort:           ${sortTime} s (median)"
awk -v p="$programTime" -v s="$sortTime" 'BEGIN { printf "time ratio:         %.2f\n", p / s }'
awk -v k="$programPeak" -v b="$bytes" \
  'BEGIN { printf "peak memory:        %.1f MiB, %.2f times the file\n", k / 1024, k * 1024 / b }'

for size in 1000 20000; do
  echo "ordering check:     $("$build/bench/compare_sorts" "$size" 7)"
done

# The ordering alone at 20,000 holdings, against the literal exchange sort.
"$build/bench/holdings_benchmark" --benchmark_filter='^BM_(Exchange)?SortBySymbol/20000$' \
  --benchmark_format=csv 2>/dev/null > "$work/sorts.csv"
awk -F, '/^"BM_SortBySymbol\/20000"/ { fast = $3 } /^"BM_ExchangeSortBySymbol\/20000"/ { slow = $3 }
  END { printf "ordering, 20000:    %.2f ms against %.0f ms for the exchange sort, %.0f times faster\n",
        fast, slow, slow / fast }' "$work/sorts.csv"
