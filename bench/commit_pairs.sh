#!/usr/bin/env bash
# Times whole runs of the program built at two commits, in turn, on three inputs (generated
# holdings, eight-byte symbols with many ties, a file shaped like a real listing; INPUTS names
# others, as bench/fast_paths.sh takes them) at each size, output to the null device, and beside
# them a no-effect pair: the first commit's program against a second copy of itself. The table
# gives each program's median wall time and the median of the pairs' ratios, new / old and old /
# old; a ratio is no effect while it lies within the no-effect pair's spread, which the last
# columns give (least to greatest ratio of its pairs).
#
#   [PROCESSOR=N] [INPUTS='NAME ...'] bench/commit_pairs.sh OLD NEW [RUNS] [SIZES...]
#                     (defaults: processor 1, generated eight_byte listing_like, 7 1000000 10000000)
# Run from a checkout of the project; needs git, python3, bc, taskset (util-linux) and bash 5.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/common.sh
source bench/common.sh

old=${1:?the old commit}
new=${2:?the new commit}
runs=${3:-7}
shift $(($# > 3 ? 3 : $#)) || true
sizes=("$@")
((${#sizes[@]})) || sizes=(1000000 10000000)
processor=${PROCESSOR:-1}

work=$(mktemp -d)
cleanup() {
  git worktree remove --force "$work/tree-old" > /dev/null 2>&1 || true
  git worktree remove --force "$work/tree-new" > /dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

for side in old new; do
  git worktree add --detach "$work/tree-$side" "${!side}" > /dev/null 2>&1
  cmake -S "$work/tree-$side" -B "$work/build-$side" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF -DHOLDING_VALUE_BENCHMARKS=ON > /dev/null
  cmake --build "$work/build-$side" --parallel "$(getconf _NPROCESSORS_ONLN)" \
    --target holding-value generate_holdings > /dev/null
done
cp "$work/build-old/holding-value" "$work/old"
cp "$work/build-old/holding-value" "$work/old-again"
cp "$work/build-new/holding-value" "$work/new"

ratios() { paste "$1" "$2" | awk '{ print $1 / $2 }'; }

read -r -a inputs <<< "${INPUTS:-generated eight_byte listing_like}"
printf '%-14s %10s %9s %9s %9s %11s %19s\n' input holdings old new new/old old/old \
  'no-effect spread'
for count in "${sizes[@]}"; do
  for input in "${inputs[@]}"; do
    file=$work/$input.txt
    makeInput "$input" "$count" "$file" "$work/build-new/bench/generate_holdings" "$work/tree-new/bench"
    typedFor "$file" "$work/typed"
    "$work/old" < "$work/typed" > "$work/expected" || true
    "$work/new" < "$work/typed" | cmp -s - "$work/expected" ||
      { echo "the two commits write other bytes on $input" >&2; exit 1; }
    : > "$work/a" && : > "$work/b" && : > "$work/c"
    for ((run = 0; run < runs; run++)); do
      for program in old new old-again; do
        seconds "exec taskset -c $processor '$work/$program' < '$work/typed' > /dev/null" \
          >> "$work/$([ $program = old ] && echo a || ([ $program = new ] && echo b || echo c))"
      done
    done
    ratios "$work/b" "$work/a" > "$work/new-ratios"
    ratios "$work/c" "$work/a" > "$work/same-ratios"
    printf '%-14s %10s %9.4f %9.4f %9.3f %11.3f %9.3f to %.3f\n' "$input" "$count" \
      "$(median < "$work/a")" "$(median < "$work/b")" "$(median < "$work/new-ratios")" \
      "$(median < "$work/same-ratios")" "$(sort -g "$work/same-ratios" | head -1)" \
      "$(sort -g "$work/same-ratios" | tail -1)"
    rm -f "$file"
  done
done
