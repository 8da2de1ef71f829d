#!/usr/bin/env bash
# Measures what each fast path pays on a whole run: the program as it stands against the same
# program built with one fast path replaced by the plainest way that writes the same bytes (each
# patch in bench/without/ at the commit measured), on three inputs (generated holdings,
# eight-byte symbols with many ties, a file shaped like a real listing; INPUTS names others, such
# as the tied symbols of bench/tied_symbols.py, "equal" and "alternating") at each size, output
# to the null device. The two programs are run in turn, RUNS times each; the table gives the median
# wall time of each and the median of the ratios of each pair, without / with: above 1 the fast
# path pays. Pairs keep the ratio honest while the machine's speed drifts. With PATCHES=with the
# patches come from bench/with/ instead: each puts back a path that the commit has taken out, so
# that the path is judged on the code the others left; the commit as it is is then "without".
#
#   [PROCESSOR=N] [AT=COMMIT] [PATCHES=with] [FAST_PATHS='NAME ...'] [INPUTS='NAME ...'] bench/fast_paths.sh [RUNS] [SIZES...]
#                     (defaults: processor 1, HEAD, bench/without/, every patch there,
#                      generated eight_byte listing_like, 5 1000000 10000000)
# A measuring patch lives only while its path is judged: once judged, the patch is removed and the
# figure names the commit it was measured at, whose bench/without/ still holds it. AT names that
# commit; both programs are built from it. Run from a checkout of the project; needs git,
# python3, bc, taskset (util-linux) and bash 5. Each run is kept on processor PROCESSOR, so that
# the two programs of a pair meet the same one: pick one that nothing else uses.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/common.sh
source bench/common.sh

processor=${PROCESSOR:-1}
runs=${1:-5}
shift $(($# > 0 ? 1 : 0)) || true
sizes=("$@")
((${#sizes[@]})) || sizes=(1000000 10000000)

work=$(mktemp -d)
cleanup() {
  for tree in "$work"/tree-*; do [ -d "$tree" ] && git worktree remove --force "$tree"; done
  rm -rf "$work"
}
trap cleanup EXIT

at=$(git rev-parse --verify "${AT:-HEAD}^{commit}")
patches=bench/${PATCHES:-without}
case $patches in bench/without | bench/with) ;; *) echo "no patches named $PATCHES" >&2; exit 2 ;; esac
# One Release build of the program for each variant: "with" is the commit as it is.
build() {
  local name=$1 tree=$work/tree-$1
  git worktree add --quiet --detach "$tree" "$at"
  [ "$name" = with ] || git -C "$tree" apply "$tree/$patches/$name.patch"
  cmake -S "$tree" -B "$tree/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DHOLDING_VALUE_BENCHMARKS=OFF > /dev/null
  cmake --build "$tree/build" --parallel "$(getconf _NPROCESSORS_ONLN)" --target holding-value > /dev/null
  cp "$tree/build/holding-value" "$work/$name"
}
# FAST_PATHS names the patches to measure, by their names without .patch; all of them by default.
variants=()
for patch in $(git ls-tree --name-only "$at" "$patches/"); do
  variants+=("$(basename "$patch" .patch)")
done
[ -z "${FAST_PATHS:-}" ] || read -r -a variants <<< "$FAST_PATHS"
((${#variants[@]})) || { echo "no measuring patches at $at" >&2; exit 2; }
build with
for variant in "${variants[@]}"; do build "$variant"; done
cmake -S "$work/tree-with" -B "$work/generator" -DBUILD_TESTING=OFF -DHOLDING_VALUE_BENCHMARKS=ON > /dev/null
cmake --build "$work/generator" --parallel "$(getconf _NPROCESSORS_ONLN)" --target generate_holdings > /dev/null


read -r -a inputs <<< "${INPUTS:-generated eight_byte listing_like}"
printf '%-14s %10s %-24s %9s %9s %7s\n' input holdings 'fast path' 'with' 'without' 'ratio'
for count in "${sizes[@]}"; do
  for input in "${inputs[@]}"; do
    file=$work/$input.txt
    makeInput "$input" "$count" "$file" "$work/generator/bench/generate_holdings" "$work/tree-with/bench"
    typedFor "$file" "$work/typed"
    "$work/with" < "$work/typed" > "$work/expected" || true
    for variant in "${variants[@]}"; do
      "$work/$variant" < "$work/typed" | cmp -s - "$work/expected" ||
        { echo "$variant writes other bytes on $input" >&2; exit 1; }
      : > "$work/a" && : > "$work/b"
      for ((run = 0; run < runs; run++)); do
        seconds "exec taskset -c $processor '$work/with' < '$work/typed' > /dev/null" >> "$work/a"
        seconds "exec taskset -c $processor '$work/$variant' < '$work/typed' > /dev/null" >> "$work/b"
      done
      # a holds the commit's times and b the variant's; the ratio is without the path over with
      # it, whichever of the two the commit is.
      with=$(median < "$work/a")
      without=$(median < "$work/b")
      ratio=$(paste "$work/b" "$work/a" | awk '{ print $1 / $2 }' | median)
      if [ "$patches" = bench/with ]; then
        read -r with without <<< "$without $with"
        ratio=$(paste "$work/a" "$work/b" | awk '{ print $1 / $2 }' | median)
      fi
      printf '%-14s %10s %-24s %9.3f %9.3f %7.3f\n' "$input" "$count" "$variant" "$with" \
             "$without" "$ratio"
    done
  done
done
