#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz and runs each one for a while on
# a copy of its seed corpus and regression cases; new inputs go to
# build-fuzz/corpus/<target>, crash files to build-fuzz/artifacts/<target>.
# Prints a table of the runs and exits non-zero when a target found a crash.
#
#   fuzz/run.sh [--seconds N] [--jobs N] [--targets "a b"]
#   fuzz/run.sh --seconds 600      # the long run
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build="$root/build-fuzz"

seconds=10
jobs=1
targets="number_parse number_text full_file_name line_reading tally_export_line whole_run"
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --targets) targets=$2; shift 2 ;;
    -h|--help) sed -n 2,10p "$0"; exit 0 ;;
    *) echo "run.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

# The largest input of each target: enough for its rules (a number past 255
# characters, lines across the disk's views, a thousand areas, a log).
max_len() {
  case $1 in
    number_parse|full_file_name) echo 1024 ;;
    number_text) echo 256 ;;
    line_reading) echo 20000 ;;
    *) echo 65536 ;;
  esac
}

# std::source_location needs clang 15 or later with this C++ library.
compiler=""
for candidate in clang++-16 clang++-19 clang++-17 clang++-18 clang++-15 clang++; do
  if command -v "$candidate" >/dev/null 2>&1; then compiler=$candidate; break; fi
done
if [ -z "$compiler" ]; then
  echo "run.sh: no clang++ found (apt-get install clang-16 libclang-rt-16-dev)" >&2
  exit 2
fi

echo "== building the fuzz targets with $compiler"
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" "${generator[@]}" -DQUORVEX_FUZZ=ON -DQUORVEX_TESTS=OFF \
    -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target $(for t in $targets; do printf '%s_fuzzer ' "$t"; done)

symbolizer=$(command -v llvm-symbolizer-16 || command -v llvm-symbolizer || true)
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1${symbolizer:+:external_symbolizer_path=$symbolizer}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${symbolizer:+:external_symbolizer_path=$symbolizer}"
mkdir -p "$build/tmp"
export TMPDIR="$build/tmp"

rows=()
found=0
for t in $targets; do
  corpus="$build/corpus/$t"
  artifacts="$build/artifacts/$t"
  logs="$build/logs/$t"
  mkdir -p "$corpus" "$artifacts" "$logs"
  rm -f "$logs"/*.log
  # The seeds and every regression case, added to what earlier runs found.
  for seed in "$here/corpus/$t"/* "$here/regressions/$t"/*; do
    [ -f "$seed" ] && cp -n "$seed" "$corpus/"
  done
  before=$(find "$artifacts" -type f | wc -l)
  touch "$logs/started"
  options=(-max_total_time="$seconds" -max_len="$(max_len "$t")" -timeout=20 -rss_limit_mb=2048
           -print_final_stats=1 -artifact_prefix="$artifacts/")
  [ -f "$here/$t.dict" ] && options+=(-dict="$here/$t.dict")
  echo "== $t: $seconds s, $jobs job(s)"
  status=0
  if [ "$jobs" -gt 1 ]; then
    # Each job writes fuzz-<n>.log in the directory it starts in.
    (cd "$logs" && "$build/fuzz/${t}_fuzzer" "${options[@]}" -jobs="$jobs" -workers="$jobs" \
       "$corpus" </dev/null >"$logs/main.log" 2>&1) || status=$?
  else
    "$build/fuzz/${t}_fuzzer" "${options[@]}" "$corpus" </dev/null >"$logs/fuzz-0.log" 2>&1 ||
      status=$?
  fi
  executions=$(cat "$logs"/fuzz-*.log 2>/dev/null |
               awk '/stat::number_of_executed_units/ {n += $2} END {print n + 0}')
  rate=$((executions / (seconds > 0 ? seconds : 1)))
  size=$(find "$corpus" -type f | wc -l)
  crashes=$(( $(find "$artifacts" -type f | wc -l) - before ))
  if [ "$status" -ne 0 ] && [ "$crashes" -eq 0 ]; then crashes=1; fi
  rows+=("$(printf '%-18s %12s %10s %12s %8s' "$t" "$executions" "$rate" "$size" "$crashes")")
  if [ "$crashes" -gt 0 ]; then
    found=1
    echo "!! $t found a crash (exit $status); log: $logs"
    grep -h -E 'FINDING|ERROR|SUMMARY|runtime error|Test unit written' "$logs"/*.log | head -20 || true
    find "$artifacts" -type f -newer "$logs/started" -printf 'crash file: %p\n' | head -10
  fi
done

echo
printf '%-18s %12s %10s %12s %8s\n' target executions "execs/s" "corpus size" crashes
printf '%s\n' "${rows[@]}"
if [ "$found" -ne 0 ]; then
  echo "run.sh: a target found a crash; the files above reproduce it:"
  echo "  build-fuzz/fuzz/<target>_fuzzer <crash file>"
  exit 1
fi
