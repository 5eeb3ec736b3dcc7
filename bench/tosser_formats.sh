#!/usr/bin/env bash
# The logs of other tossers, timed: for each format a log of the same board
# from generate_log --format (every line inside the window), read by
# quorvex with log-format set, against wc -l and the format's awk tally
# (peer_tally_common.awk with peer_tally_FORMAT.awk), the median of --runs
# runs of each; and quorvex's peak memory. With auto, the formats that it
# tells apart are timed again without log-format. Release build in
# build-bench, as run_benchmarks.sh makes it.
#
#   bench/tosser_formats.sh [--size 200M] [--runs 5] [--cpus 0,1] [--formats "hpt ..."]
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
size=200M
runs=5
cpus=0,1
formats="native hpt sbbsecho squish crashmail enigma"
build_dir=$root/build-bench
while [ $# -gt 0 ]; do
  case $1 in
    --size) size=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --formats) formats=$2; shift 2 ;;
    --build-dir) build_dir=$2; shift 2 ;;
    *) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done

cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DQUORVEX_BENCHMARKS=ON \
  -DQUORVEX_TESTS=OFF > /dev/null
jobs=$(nproc)
[ "$jobs" -gt 6 ] && jobs=6
cmake --build "$build_dir" -j "$jobs" --target quorvex generate_log > /dev/null
quorvex=$build_dir/src/run/quorvex
generate_log=$build_dir/bench/generate_log
pinned=(taskset -c "$cpus")

today=$(date +%Y-%m-%d)
today_dos=$(date +%m-%d-%Y)
span=30
days=$((span + 2))
work=$(mktemp -d "${TMPDIR:-/tmp}/qvformats.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The median wall time of a command, in milliseconds.
median_ms() {
  local times=() t0 t1
  for _ in $(seq "$runs"); do
    t0=${EPOCHREALTIME/./}
    "$@" > /dev/null 2>&1 < /dev/null
    t1=${EPOCHREALTIME/./}
    times+=($(((t1 - t0) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}

printf '%-10s %8s %9s %9s %9s %7s %7s %8s\n' format MB quorvex "wc -l" awk "awk/q" "q/wc" "peak KB"
for format in $formats; do
  board=$work/$format
  mkdir -p "$board"
  printf '%s\r\n' "Benchmark board" "-" "-" "-" "-" LOG B.TXT B.ANS "$days" > "$board/QUORVEX.CFG"
  printf 'log-format = %s\n' "$format" > "$board/quorvex.conf"
  "$generate_log" --format "$format" --size "$size" --end "$today" --span "$span" \
    --output "$board/LOG" 2> /dev/null
  cat "$board/LOG" > /dev/null
  cd "$board"
  q=$(median_ms "${pinned[@]}" "$quorvex")
  w=$(median_ms "${pinned[@]}" wc -l LOG)
  if [ "$format" = native ]; then
    a=$(median_ms "${pinned[@]}" mawk -v days="$days" -v today="$today_dos" -f "$here/peer_tally.awk" LOG)
  else
    a=$(median_ms "${pinned[@]}" mawk -v days="$days" -v today="$today_dos" \
      -f "$here/peer_tally_common.awk" -f "$here/peer_tally_$format.awk" LOG)
  fi
  /usr/bin/time -o "$work/peak" -f %M "${pinned[@]}" "$quorvex" > /dev/null 2>&1 < /dev/null
  peak=$(tail -1 "$work/peak")
  mb=$(awk -v b="$(stat -c %s LOG)" 'BEGIN { printf "%.0f", b / 1048576 }')
  printf '%-10s %8s %9s %9s %9s %7.1f %7.2f %8s\n' "$format" "$mb" "$q" "$w" "$a" \
    "$(echo "$a / $q" | bc -l)" "$(echo "$q / $w" | bc -l)" "$peak"
  case $format in
    squish|crashmail|enigma)
      qa=$(median_ms "${pinned[@]}" "$quorvex" --log-format=auto)
      printf '%-10s %8s %9s   (auto: %.3f of the named format)\n' "  auto" "" "$qa" \
        "$(echo "$qa / $q" | bc -l)"
      ;;
  esac
  cd "$work"
  rm -f "$board/LOG"
done
echo "times in ms, medians of $runs runs on processors $cpus; $size logs, every line in the window"
