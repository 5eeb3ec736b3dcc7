#!/usr/bin/env bash
# Whole runs with the history store against the same runs without it, on a
# 200 MB log that ends today (every line inside a window of 32 days, 100
# areas) and a store of ten years of 1000 areas (history_bench builds it):
# pairs of runs by turns (with, without, then without, with, ...), each
# pair one ratio, the median of the ratios printed; a warm-up run first, so
# that the store already holds the log's days, as it does for a daily run.
# Then the peak memory (/usr/bin/time -v) of a run with --history, and of a
# --history-import of 120 monthly gzip copies of 1000 areas (ten years) into
# a new store. Every command runs on the two processors given (taskset).
#
#   bench/history_runs.sh [--build-dir DIR] [--runs N] [--cpus 2,3] [--keep]
#
# The build is a Release build with the benchmarks on, in a directory of
# its own (default build-bench).
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build_dir=$root/build-bench
runs=21
cpus=2,3
keep=0
while [ $# -gt 0 ]; do
  case $1 in
    --build-dir) build_dir=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    *) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done

build_dir=$(mkdir -p "$build_dir" && cd "$build_dir" && pwd)
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DQUORVEX_BENCHMARKS=ON > /dev/null
cmake --build "$build_dir" -j6 --target quorvex generate_log history_bench > /dev/null
quorvex=$build_dir/src/run/quorvex
generate=$build_dir/bench/generate_log

work=$(mktemp -d)
[ "$keep" = 1 ] || trap 'rm -rf "$work"' EXIT
cd "$work"
config() { printf '1\r\n2\r\n3\r\n4\r\n5\r\n%s\r\nB.TXT\r\nB.ANS\r\n32\r\n' "$1" > QUORVEX.CFG; }
config mail.log
"$generate" --size 200M --areas 100 > mail.log 2> /dev/null
"$build_dir/bench/history_bench" store.db 1 > /dev/null

elapsed_us() {  # command...
  local start end
  start=$(date +%s%N)
  taskset -c "$cpus" "$@" > /dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}
with=("$quorvex" --history=store.db)
without=("$quorvex")
"${with[@]}" > /dev/null
"${without[@]}" > /dev/null
ratios=()
for ((r = 0; r < runs; r++)); do
  if ((r % 2 == 0)); then
    x=$(elapsed_us "${with[@]}"); y=$(elapsed_us "${without[@]}")
  else
    y=$(elapsed_us "${without[@]}"); x=$(elapsed_us "${with[@]}")
  fi
  ratios+=("$(awk -v x="$x" -v y="$y" 'BEGIN { printf "%.4f", x / y }')")
done
printf '%s\n' "${ratios[@]}" | sort -n |
  awk '{ r[NR] = $1 } END { printf "daily run with the store / without: %.3f (median of %d pairs, %.3f to %.3f)\n", r[int((NR + 1) / 2)], NR, r[1], r[NR] }'

peak() {  # label, command...
  local label=$1
  shift
  taskset -c "$cpus" /usr/bin/time -v "$@" > /dev/null 2> time.txt
  awk -v label="$label" '/Maximum resident/ { kb = $NF } /Elapsed/ { t = $NF }
    END { printf "%s: peak %.1f MiB, %s\n", label, kb / 1024, t }' time.txt
}
peak "--history, the 200 MB log" "${with[@]}"
peak "without, the 200 MB log" "${without[@]}"

mkdir copies
cd copies
config mail.log
for month in $(seq 1 120); do
  end=$(date -u -d "today - $((30 * month)) days" +%Y-%m-%d)
  "$generate" --size 2M --areas 1000 --span 30 --end "$end" --seed "$month" 2> /dev/null |
    gzip -1 > "mail.log.$month.gz"
done
"$generate" --size 2M --areas 1000 --span 1 > mail.log 2> /dev/null
peak "--history-import of 120 monthly copies (ten years, 1000 areas)" \
  "$quorvex" --history=new.db --history-import
echo "the store then: $(du -k new.db | cut -f1) KB"
