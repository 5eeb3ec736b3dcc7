#!/usr/bin/env bash
# Whole-process benchmark: on the same generated activity log, times
#   cat LOG > /dev/null       (what reading the file costs at all),
#   wc -l LOG                 (the simplest pass over its lines),
#   mawk -f peer_tally.awk    (the tally a sysop would write instead), and
#   quorvex                   (standard output to /dev/null, a fixed date),
# each several times, and prints the minimum and the median of each, the
# ratios quorvex/awk and quorvex/wc, and quorvex's peak memory. Scenarios:
# every line inside the window with 100 areas and with 1000 areas, a log whose
# every line is older than the window (the passing-over path), and quorvex
# alone on 1 MB and on a quarter of the size (memory and linearity).
#
#   bench/run_benchmarks.sh [--size 128M] [--runs 5] [--build-dir DIR] [--micro]
#
# quorvex runs under faketime on a fixed date, in a temporary directory with a
# QUORVEX.CFG of its own; the logs' dates end on that date. The build is a
# Release build with the benchmarks on, in a build directory of its own.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

size=128M
runs=5
build_dir=$root/build-bench
micro=0
keep=0

usage() {
  sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'
  echo "Options: --size N[K|M|G] (default 128M; 1G for the target figures),"
  echo "  --runs N (default 5), --build-dir DIR (default build-bench),"
  echo "  --micro (also run the microbenchmarks), --keep (keep the work directory)."
}

while [ $# -gt 0 ]; do
  case $1 in
    --size) size=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --build-dir) build_dir=$2; shift 2 ;;
    --micro) micro=1; shift ;;
    --keep) keep=1; shift ;;
    --help|-h) usage; exit 0 ;;
    *) echo "run_benchmarks.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
done
case $runs in ''|*[!0-9]*|0) echo "run_benchmarks.sh: --runs needs a whole number above 0" >&2; exit 2 ;; esac

# --- tools -----------------------------------------------------------------
for tool in mawk faketime cmake wc cat; do
  command -v "$tool" > /dev/null || { echo "run_benchmarks.sh: $tool is missing" >&2; exit 1; }
done
if [ ! -x /usr/bin/time ]; then
  echo "run_benchmarks.sh: /usr/bin/time is missing; installing the Debian package 'time'" >&2
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends time >&2
fi

# --- build -----------------------------------------------------------------
generator=()
command -v ninja > /dev/null && generator=(-G Ninja)
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DQUORVEX_BENCHMARKS=ON -DQUORVEX_TESTS=OFF > /dev/null
else
  cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DQUORVEX_BENCHMARKS=ON \
    -DQUORVEX_TESTS=OFF > /dev/null
fi
targets=(quorvex generate_log)
[ "$micro" = 1 ] && targets+=(micro_bench)
cmake --build "$build_dir" -j "$(nproc)" --target "${targets[@]}" > /dev/null
quorvex=$build_dir/src/run/quorvex
generate_log=$build_dir/bench/generate_log

# --- the board -------------------------------------------------------------
# The fixed date of every run and the logs' last day.
fixed_date=2024-03-15
fixed_dos_date=03-15-2024
span=30
# With days = span + 2 the first line's age (span - 1) is below days - 1:
# the first dated line opens the window and every line is inside it.
window_days=$((span + 2))

work=$(mktemp -d /tmp/qvbench.XXXXXX)
cleanup() {
  if [ "$keep" = 1 ]; then
    echo "work directory kept: $work"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT

write_config() {  # days
  printf '%s\r\n' "Benchmark board" "-" "-" "-" "-" MAIL.LOG BULLETIN.TXT BULLETIN.ANS "$1" \
    > "$work/QUORVEX.CFG"
}

# --- timing ----------------------------------------------------------------
now_ns() { date +%s%N; }

# Runs the command $runs times; sets min_s and median_s (seconds, 3 decimals).
time_runs() {
  local times=() r t0 t1
  for ((r = 0; r < runs; r++)); do
    t0=$(now_ns)
    "$@"
    t1=$(now_ns)
    times+=($(((t1 - t0) / 1000)))
  done
  local sorted
  sorted=$(printf '%s\n' "${times[@]}" | sort -n)
  local min_us median_us
  min_us=$(echo "$sorted" | head -n 1)
  median_us=$(echo "$sorted" | awk -v n="$runs" 'NR == int((n + 1) / 2) { a = $1 }
    NR == int(n / 2) + 1 { b = $1 } END { printf "%d", (a + b) / 2 }')
  min_s=$(awk -v u="$min_us" 'BEGIN { printf "%.3f", u / 1e6 }')
  median_s=$(awk -v u="$median_us" 'BEGIN { printf "%.3f", u / 1e6 }')
}

log_mb() { awk -v b="$(stat -c %s "$work/MAIL.LOG")" 'BEGIN { printf "%.1f", b / 1048576 }'; }

report_row() {  # label
  local mb rate
  mb=$(log_mb)
  rate=$(awk -v m="$mb" -v s="$median_s" 'BEGIN { if (s > 0) printf "%.0f", m / s; else print "-" }')
  printf '  %-28s %9s %9s %9s\n' "$1" "$min_s" "$median_s" "$rate"
}

run_cat() { cat "$work/MAIL.LOG" > /dev/null; }
run_wc() { wc -l "$work/MAIL.LOG" > /dev/null; }
run_awk() {
  mawk -v days="$window_days_now" -v today="$fixed_dos_date" -f "$here/peer_tally.awk" \
    "$work/MAIL.LOG" > "$work/peer.txt"
}
run_quorvex() {
  local status=0
  (cd "$work" && faketime "$fixed_date 12:00:00" "$quorvex" > /dev/null < /dev/null) || status=$?
  if [ "$status" != 0 ]; then
    echo "run_benchmarks.sh: quorvex exited with status $status" >&2
    exit 1
  fi
}

peak_rss_kb() {
  (cd "$work" && /usr/bin/time -v faketime "$fixed_date 12:00:00" "$quorvex" \
    > /dev/null < /dev/null 2> "$work/time.txt")
  awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$work/time.txt"
}

# The per-area counts of quorvex's plain bulletin against the awk peer's.
# Prints "agree", or what differs.
compare_tallies() {
  [ -f "$work/BULLETIN.TXT" ] || { echo "no bulletin"; return; }
  local ours theirs
  ours=$(tr -d '\r' < "$work/BULLETIN.TXT" |
    awk '/^[^ ]....... +[0-9]+ = +-?[0-9]+/ {
           name = substr($0, 1, 8); sub(/ +$/, "", name)
           rest = substr($0, 9); sub(/^.*= */, "", rest); split(rest, f, " ")
           print name, f[1] }' | sort)
  theirs=$(awk 'NR > 2 { print substr($2, 1, 8), $4 }' "$work/peer.txt" | sort)
  if [ -z "$ours" ] && [ -z "$theirs" ]; then
    echo "agree (no areas counted)"
  elif [ -z "$ours" ]; then
    echo "DIFFER: no area rows found in BULLETIN.TXT"
  elif [ "$ours" = "$theirs" ]; then
    echo "agree ($(echo "$ours" | wc -l) areas)"
  else
    echo "DIFFER: $(diff <(echo "$ours") <(echo "$theirs") | grep -c '^[<>]') rows"
  fi
}

# --- scenarios -------------------------------------------------------------
generate() {  # description, generator options...
  local what=$1
  shift
  "$generate_log" --end "$fixed_date" --span "$span" --output "$work/MAIL.LOG" "$@" \
    2> "$work/generate.txt"
  echo
  echo "== $what"
  echo "   log: generate_log $* --end $fixed_date --span $span ($(log_mb) MB)"
  sed 's/^generate_log: /   /' "$work/generate.txt"
  # Once through the page cache, so that every tool reads from memory.
  cat "$work/MAIL.LOG" > /dev/null
}

header() {
  printf '  %-28s %9s %9s %9s\n' "command ($runs runs)" "min s" "median s" "MB/s"
}

# Times all four on the current log with the window of $window_days_now days.
compare_all() {
  write_config "$window_days_now"
  header
  time_runs run_cat
  report_row "cat LOG > /dev/null"
  time_runs run_wc
  report_row "wc -l LOG"
  local wc_s=$median_s
  time_runs run_awk
  report_row "mawk -f peer_tally.awk"
  local awk_s=$median_s
  time_runs run_quorvex
  report_row "quorvex > /dev/null"
  local q_s=$median_s
  local rss
  rss=$(peak_rss_kb)
  awk -v q="$q_s" -v a="$awk_s" -v w="$wc_s" -v r="$rss" 'BEGIN {
    printf "  quorvex/awk %.3f (awk takes %.1fx as long), quorvex/wc %.2f, peak RSS %.1f MB\n",
      q / a, a / q, q / w, r / 1024 }'
  echo "  tallies of quorvex and the awk peer: $(compare_tallies)"
}

quorvex_only() {  # label
  write_config "$window_days_now"
  time_runs run_quorvex
  local rss
  rss=$(peak_rss_kb)
  header
  report_row "$1"
  awk -v r="$rss" 'BEGIN { printf "  peak RSS %.1f MB\n", r / 1024 }'
}

echo "quorvex benchmarks: $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs, size $size, $runs runs"
echo "quorvex runs under faketime at $fixed_date; logs end on that date."

window_days_now=$window_days
generate "every line inside the window, 100 areas, days $window_days" --size "$size" --areas 100
compare_all

generate "every line inside the window, 1000 areas, days $window_days" --size "$size" --areas 1000
compare_all

# The whole log older than a 14-day window: quorvex passes over every line.
window_days_now=14
generate "every line older than the window, 100 areas, days $window_days_now" \
  --size "$size" --areas 100 --older-than "$window_days_now"
compare_all

window_days_now=$window_days
size_bytes=$("$generate_log" --size "$size" --output /dev/null 2>&1 | awk '{ print $2 }')
quarter=$((size_bytes / 4 / 1024))K
generate "quorvex alone on a quarter of the size, 100 areas, days $window_days" \
  --size "$quarter" --areas 100
quorvex_only "quorvex > /dev/null"

generate "quorvex alone on 1 MB, 100 areas, days $window_days" --size 1M --areas 100
quorvex_only "quorvex > /dev/null"

if [ "$micro" = 1 ]; then
  echo
  echo "== microbenchmarks ($build_dir/bench/micro_bench)"
  "$build_dir/bench/micro_bench"
fi
