#!/usr/bin/env bash
# Plots whole-run time against the number of holdings, on log-log axes from 1,000 to 10,000,000,
# for holding-value, a single-threaded stable GNU sort of the same file, a run with the literal
# exchange sort (bench/exchange_run), which stops after the first size that takes it over 20
# seconds, and holding-value's own output written again one flushed line at a time
# (bench/write_lines), the floor under a run that flushes every line. Each point is the median of
# 5 runs (3 above a million; 1 for the exchange sort), output to a file.
#
#   bench/scaling_chart.sh BUILD_DIR SVG     (bench/scaling.svg is the chart the notes show)
# Needs gnuplot (Debian's gnuplot-nox).
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"

build=${1:?usage: bench/scaling_chart.sh BUILD_DIR SVG}
svg=${2:?usage: bench/scaling_chart.sh BUILD_DIR SVG}
[ -x "$build/bench/exchange_run" ] || { echo "no benchmarks in $build: build first" >&2; exit 2; }
command -v gnuplot > /dev/null || { echo "needs gnuplot (Debian package gnuplot-nox)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The wall time of one run of a shell command, in seconds.
seconds() {
  local start end
  start=$(date +%s%N)
  sh -c "$1"
  end=$(date +%s%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.6f\n", (e - s) / 1e9 }'
}
timeRuns() {  # RUNS COMMAND
  for ((run = 0; run < $1; run++)); do seconds "$2"; done | median
}

exchangeDone=0
: > "$work/data"
for count in 1000 3000 10000 30000 100000 300000 1000000 3000000 10000000; do
  file=$work/holdings.txt
  "$build/bench/generate_holdings" "$count" 1 > "$file"
  printf '%s\n%s\n' "$file" "$(sed -n 2p "$file" | cut -d' ' -f1)" > "$work/typed"
  runs=5
  ((count <= 1000000)) || runs=3
  program=$(timeRuns $runs "exec '$build/holding-value' < '$work/typed' > '$work/out'")
  writes=$(timeRuns $runs "exec '$build/bench/write_lines' '$work/out' > '$work/rewritten'")
  sorted=$(timeRuns $runs "LC_ALL=C exec sort -s -k1,1 --parallel=1 -S 2G '$file' > '$work/out'")
  exchange=NaN
  if ((!exchangeDone)); then
    exchange=$(timeRuns 1 "exec '$build/bench/exchange_run' '$file' > '$work/out'")
    awk -v t="$exchange" 'BEGIN { exit !(t > 20) }' && exchangeDone=1
  fi
  echo "$count $program $sorted $exchange $writes" | tee -a "$work/data"
done

gnuplot <<PLOT
set terminal svg size 760,480 dynamic font "sans,12"
set output "$svg"
set title "Whole run against holdings (one thread, output to a file)"
set logscale xy
set xlabel "holdings"
set ylabel "seconds"
set format x "10^{%L}"
set format y "10^{%L}"
set key top left
set grid
plot "$work/data" using 1:2 with linespoints title "holding-value", \
     "$work/data" using 1:3 with linespoints title "GNU sort -s -k1,1 --parallel=1", \
     "$work/data" using 1:4 with linespoints title "literal exchange sort", \
     "$work/data" using 1:5 with linespoints dashtype 2 title "holding-value's writes alone"
PLOT
echo "wrote $svg"
