#!/usr/bin/env bash
# A --history-import of a board that rotates daily and keeps ten years of
# copies (logrotate's daily, rotate 3650, compress, delaycompress): N daily
# copies (default 3650) of a few mail runs in 100 areas each, mail.log.1
# plain and the older ones gzipped, beside a live log of today, into a new
# store. Prints the import's wall time and peak memory (/usr/bin/time -v),
# the days the store then holds and its size. The command runs on the two
# processors given (taskset).
#
#   bench/history_import.sh [--build-dir DIR] [--copies N] [--cpus 2,3] [--keep]
#
# The build is a Release build with the benchmarks on, in a directory of
# its own (default build-bench).
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build_dir=$root/build-bench
copies=3650
cpus=2,3
keep=0
while [ $# -gt 0 ]; do
  case $1 in
    --build-dir) build_dir=$2; shift 2 ;;
    --copies) copies=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    *) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  esac
done

build_dir=$(mkdir -p "$build_dir" && cd "$build_dir" && pwd)
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DQUORVEX_BENCHMARKS=ON > /dev/null
cmake --build "$build_dir" -j6 --target quorvex generate_log > /dev/null
quorvex=$build_dir/src/run/quorvex
generate=$build_dir/bench/generate_log

work=$(mktemp -d)
[ "$keep" = 1 ] || trap 'rm -rf "$work"' EXIT
cd "$work"
printf '1\r\n2\r\n3\r\n4\r\n5\r\nmail.log\r\nB.TXT\r\nB.ANS\r\n7\r\n' > QUORVEX.CFG
for ((k = 1; k <= copies; k++)); do
  end=$(date -u -d "today - $k days" +%Y-%m-%d)
  if ((k == 1)); then
    "$generate" --runs 3 --areas 100 --span 1 --end "$end" --seed "$k" > mail.log.1 2> /dev/null
  else
    "$generate" --runs 3 --areas 100 --span 1 --end "$end" --seed "$k" 2> /dev/null |
      gzip -1 > "mail.log.$k.gz"
  fi
done
"$generate" --runs 3 --areas 100 --span 1 --seed 0 > mail.log 2> /dev/null
echo "copies: $copies, $(du -sk . | cut -f1) KB in all"

taskset -c "$cpus" /usr/bin/time -v "$quorvex" --history=new.db --history-import \
  > /dev/null 2> time.txt
awk '/Maximum resident/ { kb = $NF } /Elapsed/ { t = $NF }
  END { printf "--history-import: %s, peak %.1f MiB\n", t, kb / 1024 }' time.txt
echo "the store then: $(sqlite3 new.db 'SELECT count(*) FROM days') days," \
  "$(du -k new.db | cut -f1) KB"
