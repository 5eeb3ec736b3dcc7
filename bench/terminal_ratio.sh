#!/usr/bin/env bash
# The console's cost on a terminal: echoes a million log lines through the
# console with standard output on a pseudo-terminal (drained by the
# benchmark itself) and on /dev/null, and prints both times and the ratio.
#
#   bench/terminal_ratio.sh [--lines N] [--runs N] [--build-dir DIR]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
lines=1000000
runs=9
build_dir=$root/build-bench

while [ $# -gt 0 ]; do
  case $1 in
    --lines) lines=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --build-dir) build_dir=$2; shift 2 ;;
    *) echo "usage: $0 [--lines N] [--runs N] [--build-dir DIR]" >&2; exit 2 ;;
  esac
done

generator=()
if [ ! -f "$build_dir/CMakeCache.txt" ] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
cmake -S "$root" -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DQUORVEX_BENCHMARKS=ON -DQUORVEX_TESTS=OFF >/dev/null
cmake --build "$build_dir" --target console_echo -j"$(nproc)" >/dev/null
"$build_dir/bench/console_echo" --lines "$lines" --runs "$runs"
