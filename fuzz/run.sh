#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz and runs each one for a while on
# its working corpus build-fuzz/corpus/<target>, to which the seed corpus and
# the regression cases are added first; crash files go to
# build-fuzz/artifacts/<target>. After a run the working corpus is merged
# down to the inputs that add coverage, so that it does not grow without
# bound. Prints a table of the runs and exits non-zero when a target found
# a crash. The targets and their largest inputs come from fuzz/targets.txt.
#
#   fuzz/run.sh [--seconds N] [--jobs N] [--targets "a b"]
#   fuzz/run.sh --seconds 600      # the long run
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build="$root/build-fuzz"

# name, largest input, libraries: the lines of targets.txt that are not
# comments.
target_lines() { grep -E '^[a-z]' "$here/targets.txt"; }

seconds=10
jobs=1
targets=$(target_lines | awk '{print $1}' | tr '\n' ' ')
while [ $# -gt 0 ]; do
  case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --targets) targets=$2; shift 2 ;;
    -h|--help) sed -n 2,13p "$0"; exit 0 ;;
    *) echo "run.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

max_len() {
  local found
  found=$(target_lines | awk -v name="$1" '$1 == name {print $2}')
  if [ -z "$found" ]; then
    echo "run.sh: no target $1 in fuzz/targets.txt" >&2
    exit 2
  fi
  echo "$found"
}
for t in $targets; do max_len "$t" >/dev/null; done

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
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target $(for t in $targets; do printf '%s_fuzzer ' "$t"; done)

symbolizer=$(command -v llvm-symbolizer-16 || command -v llvm-symbolizer || true)
# A thrown failure makes the address sanitizer sweep its whole fake stack
# (where frames go to catch uses after return) at the next call; the tally
# throws on many of its lines. A fake stack of 64 KB for each frame size
# keeps the sweep short; frames beyond it go on the real stack.
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:max_uar_stack_size_log=16${symbolizer:+:external_symbolizer_path=$symbolizer}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${symbolizer:+:external_symbolizer_path=$symbolizer}"
# libFuzzer's own temporary files (those of a merge) stay in the build.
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
  rate=$((executions / (seconds > 0 ? seconds : 1) / jobs))
  crashes=$(( $(find "$artifacts" -type f | wc -l) - before ))
  if [ "$status" -ne 0 ] && [ "$crashes" -eq 0 ]; then crashes=1; fi
  # Only the inputs that add coverage are kept: merged into a fresh
  # directory, which then replaces the working corpus. A merge that fails
  # leaves the corpus as it was.
  merged="$build/corpus/$t.merged"
  rm -rf "$merged"
  mkdir -p "$merged"
  if "$build/fuzz/${t}_fuzzer" -merge=1 -max_len="$(max_len "$t")" -timeout=20 \
       -rss_limit_mb=2048 "$merged" "$corpus" </dev/null >"$logs/merge.log" 2>&1; then
    rm -rf "$corpus"
    mv "$merged" "$corpus"
  else
    rm -rf "$merged"
    echo "!! $t: merging the corpus failed; kept as it was; log: $logs/merge.log"
  fi
  size=$(find "$corpus" -type f | wc -l)
  kilobytes=$(find "$corpus" -type f -printf '%s\n' | awk '{n += $1} END {print int(n / 1024)}')
  rows+=("$(printf '%-18s %12s %12s %12s %10s %8s' "$t" "$executions" "$rate" "$size" \
            "$kilobytes" "$crashes")")
  if [ "$crashes" -gt 0 ]; then
    found=1
    echo "!! $t found a crash (exit $status); log: $logs"
    grep -h -E 'FINDING|ERROR|SUMMARY|runtime error|Test unit written' "$logs"/*.log | head -20 || true
    find "$artifacts" -type f -newer "$logs/started" -printf 'crash file: %p\n' | head -10
  fi
done

echo
printf '%-18s %12s %12s %12s %10s %8s\n' target executions "execs/s/job" "corpus size" \
  "corpus kB" crashes
printf '%s\n' "${rows[@]}"
if [ "$found" -ne 0 ]; then
  echo "run.sh: a target found a crash; the files above reproduce it:"
  echo "  build-fuzz/fuzz/<target>_fuzzer <crash file>"
  exit 1
fi
