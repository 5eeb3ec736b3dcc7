#!/usr/bin/env bash
# Whole-process benchmark of quorvex on generated activity logs that end
# today, so that quorvex runs on the host's own clock. Each figure comes from
# paired runs: quorvex and the command it is held against run in turn (A B,
# then B A, ...), each pair gives one ratio, and the median of the ratios is
# printed with its target beside it. The commands:
#   cat LOG > /dev/null       (what reading the file costs at all),
#   wc -l LOG                 (the simplest pass over its lines),
#   mawk -f peer_tally.awk    (the tally a sysop would write instead),
#   quorvex                   (standard input and output on /dev/null).
# Scenarios: every line inside the window with 100 areas, the same with 1000
# areas (held against 100), a log whose every line is older than the window
# (the passing-over path), each in the three shapes of the generator
# (common: the lines as one mail program writes them; varied: a quarter of
# the export lines with the blanks and letter case of other programs' logs;
# short: lines of about 35 bytes, connects, packets, tossing, imported and
# netmail lines among export lines of mixed case and spacing), a log
# rotated the day before into a gzip copy that the window lies in (held
# against gzip -dc of the copy, which a run must not exceed), and a 1 MB
# log for the memory floor. Every command runs on the same two processors
# (taskset, --cpus). On every log
# the outputs of quorvex (standard output, both bulletins, NOTUSED.LST) are
# compared byte for byte with those of the same run with the log read
# through the exact steps alone (QUORVEX_SCAN_TIER=exact).
#
#   bench/run_benchmarks.sh [--size 200M] [--runs 11] [--quick] [--shape all]
#                           [--cpus 0,1] [--build-dir DIR] [--program PATH]
#                           [--micro] [--keep]
#
# --size 200M and --size 1G give the figures; --quick is a short look
# (16 MB logs, 5 pairs). --program times another quorvex binary (a build of
# an older revision, say) on the same logs, against the same targets. The
# build is a Release build with the benchmarks on, in a build directory of
# its own.
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

size=200M
runs=11
build_dir=$root/build-bench
micro=0
keep=0
shapes="common varied short"
cpus=0,1
program=

usage() {
  sed -n '2,32p' "$0" | sed 's/^# \{0,1\}//'
  echo "Options: --size N[K|M|G] (default 200M), --runs N (pairs, default 11),"
  echo "  --quick (--size 16M --runs 5), --shape common|varied|short|both|all (default all;"
  echo "  both: common and varied), --cpus LIST (the two processors, default 0,1),"
  echo "  --build-dir DIR (default build-bench), --program PATH (another quorvex binary),"
  echo "  --micro (also run the microbenchmarks), --keep (keep the work directory)."
}

while [ $# -gt 0 ]; do
  case $1 in
    --size) size=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --quick) size=16M; runs=5; shift ;;
    --shape)
      case $2 in
        common|varied|short) shapes=$2 ;;
        both) shapes="common varied" ;;
        all) shapes="common varied short" ;;
        *) echo "run_benchmarks.sh: --shape takes common, varied, short, both or all" >&2; exit 2 ;;
      esac
      shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --build-dir) build_dir=$2; shift 2 ;;
    --program) program=$2; shift 2 ;;
    --micro) micro=1; shift ;;
    --keep) keep=1; shift ;;
    --help|-h) usage; exit 0 ;;
    *) echo "run_benchmarks.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
done
case $runs in ''|*[!0-9]*|0) echo "run_benchmarks.sh: --runs needs a whole number above 0" >&2; exit 2 ;; esac
[ -n "${EPOCHREALTIME:-}" ] || { echo "run_benchmarks.sh: needs bash 5 (EPOCHREALTIME)" >&2; exit 1; }

# --- tools -----------------------------------------------------------------
for tool in mawk cmake wc cat sha256sum taskset; do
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
jobs=$(nproc)
[ "$jobs" -gt 6 ] && jobs=6
cmake --build "$build_dir" -j "$jobs" --target "${targets[@]}" > /dev/null
quorvex=$build_dir/src/run/quorvex
if [ -n "$program" ]; then
  [ -x "$program" ] || { echo "run_benchmarks.sh: $program is no program" >&2; exit 2; }
  quorvex=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
fi
generate_log=$build_dir/bench/generate_log

# --- the board -------------------------------------------------------------
# The logs end today. With days = span + 2 the first line's age (span - 1,
# or span once midnight has passed during the benchmark) is below days - 1:
# the first dated line opens the window and every line is inside it.
today=$(date +%Y-%m-%d)
today_dos=$(date +%m-%d-%Y)
span=30
window_days=$((span + 2))
old_window_days=14

work=$(mktemp -d "${TMPDIR:-/tmp}/qvbench.XXXXXX")
cleanup() {
  if [ "$keep" = 1 ]; then
    echo "work directory kept: $work"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT

size_bytes=$("$generate_log" --size "$size" --output /dev/null 2>&1 | awk '{ print $2 }')
# Two logs of the full size at once (100 and 1000 areas), and room to spare.
need_kb=$((size_bytes / 1024 * 2 + 512 * 1024))
free_kb=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
if [ "$free_kb" -lt "$need_kb" ]; then
  echo "run_benchmarks.sh: $work has $((free_kb / 1024)) MB free, the logs need $((need_kb / 1024)) MB" >&2
  exit 1
fi

# A board directory: its QUORVEX.CFG (window of $2 days) and, once
# generated, its MAIL.LOG.
make_board() {  # directory, days
  mkdir -p "$1"
  printf '%s\r\n' "Benchmark board" "-" "-" "-" "-" MAIL.LOG BULLETIN.TXT BULLETIN.ANS "$2" \
    > "$1/QUORVEX.CFG"
}

generate() {  # directory, description, generator options...
  local dir=$1 what=$2
  shift 2
  "$generate_log" --end "$today" --span "$span" --output "$dir/MAIL.LOG" "$@" \
    2> "$work/generate.txt"
  echo
  echo "== $what"
  echo "   log: generate_log $* --end $today --span $span ($(log_mb "$dir") MB)"
  sed 's/^generate_log: /   /' "$work/generate.txt"
  # Once through the page cache, so that every command reads from memory.
  cat "$dir/MAIL.LOG" > /dev/null
}

log_mb() { awk -v b="$(stat -c %s "$1/MAIL.LOG")" 'BEGIN { printf "%.1f", b / 1048576 }'; }

# --- the commands ----------------------------------------------------------
# Each runs in the current directory, which holds the board, on the same
# two processors.
pinned=(taskset -c "$cpus")
run_cat() { "${pinned[@]}" cat MAIL.LOG > /dev/null; }
run_gunzip() { "${pinned[@]}" gzip -dc MAIL.LOG.1.gz > /dev/null; }
run_wc() { "${pinned[@]}" wc -l MAIL.LOG > /dev/null; }
run_awk() {
  "${pinned[@]}" mawk -v days="$days_now" -v today="$today_dos" -f "$here/peer_tally.awk" \
    MAIL.LOG > peer.txt
}
# Its warnings (a log wholly older than the window has one) are compared
# with the exact path's below, not shown here.
run_quorvex() {
  "${pinned[@]}" "$quorvex" > /dev/null < /dev/null 2> /dev/null || {
    echo "run_benchmarks.sh: quorvex exited with status $? in $PWD" >&2
    exit 1
  }
}
# quorvex on another board, for the comparison of two logs.
run_quorvex_in() {
  local back=$PWD
  cd "$other_board"
  run_quorvex
  cd "$back"
}

# --- timing ----------------------------------------------------------------
# Wall time of one run of the command, in microseconds, in elapsed_us.
time_one() {
  local t0 t1
  t0=${EPOCHREALTIME/./}
  "$@"
  t1=${EPOCHREALTIME/./}
  elapsed_us=$((t1 - t0))
}

# The minimum and median of a list of numbers: "min median".
min_median() {
  printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 }
    END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; print v[1], m }'
}

# Paired runs of A and B (one warm-up each first), $runs pairs, the order
# turned round every pair. Sets a_min, a_median, b_min, b_median (seconds)
# and ratio (the median of the pairs' A / B).
pair() {  # command A, command B
  local a=$1 b=$2 r ta=() tb=() ratios=() x y
  "$a"
  "$b"
  for ((r = 0; r < runs; r++)); do
    if ((r % 2 == 0)); then
      time_one "$a"; x=$elapsed_us
      time_one "$b"; y=$elapsed_us
    else
      time_one "$b"; y=$elapsed_us
      time_one "$a"; x=$elapsed_us
    fi
    ta+=("$x")
    tb+=("$y")
    ratios+=("$(awk -v x="$x" -v y="$y" 'BEGIN { printf "%.4f", x / (y > 0 ? y : 1) }')")
  done
  read -r a_min a_median <<< "$(min_median "${ta[@]}")"
  read -r b_min b_median <<< "$(min_median "${tb[@]}")"
  read -r _ ratio <<< "$(min_median "${ratios[@]}")"
  a_min=$(seconds "$a_min"); a_median=$(seconds "$a_median")
  b_min=$(seconds "$b_min"); b_median=$(seconds "$b_median")
}
seconds() { awk -v u="$1" 'BEGIN { printf "%.3f", u / 1e6 }'; }

header() {
  printf '  %-30s %9s %9s %9s\n' "command ($runs paired runs)" "min s" "median s" "MB/s"
}
time_row() {  # label, min, median
  local mb
  mb=$(log_mb .)
  printf '  %-30s %9s %9s %9s\n' "$1" "$2" "$3" \
    "$(awk -v m="$mb" -v s="$3" 'BEGIN { if (s > 0) printf "%.0f", m / s; else print "-" }')"
}
# A ratio with its target: "at most" or "at least" the bound.
ratio_row() {  # label, ratio, at-most|at-least, bound
  local sign verdict
  [ "$3" = at-most ] && sign="≤" || sign="≥"
  verdict=$(awk -v r="$2" -v b="$4" -v k="$3" 'BEGIN {
    ok = k == "at-most" ? r <= b : r >= b; print ok ? "met" : "MISSED" }')
  printf '  %-30s %6.2f   (target %s %s: %s)\n' "$1" "$2" "$sign" "$4" "$verdict"
}

# quorvex's peak resident set, in the board of the current directory.
rss_row() {
  local kb
  /usr/bin/time -f '%M' -o "$work/rss.txt" "$quorvex" > /dev/null < /dev/null 2> /dev/null
  kb=$(tail -n 1 "$work/rss.txt")
  awk -v k="$kb" 'BEGIN { printf "  %-30s %6.1f MiB (target < 8 MB: %s)\n", "peak RSS of quorvex",
    k / 1024, k * 1024 < 8000000 ? "met" : "MISSED" }'
}

# --- checks ----------------------------------------------------------------
# The per-area counts of quorvex's plain bulletin against the awk peer's.
# Prints "agree", or what differs.
compare_tallies() {
  [ -f BULLETIN.TXT ] || { echo "no bulletin"; return; }
  local ours theirs
  ours=$(tr -d '\r' < BULLETIN.TXT |
    awk '/^[^ ]....... +[0-9]+ = +-?[0-9]+/ {
           name = substr($0, 1, 8); sub(/ +$/, "", name)
           rest = substr($0, 9); sub(/^.*= */, "", rest); split(rest, f, " ")
           print name, f[1] }' | sort)
  theirs=$(awk 'NR > 2 { print substr($2, 1, 8), $4 }' peer.txt | sort)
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

# The digests of what a run of the given program leaves: its exit status,
# standard output and error, and the files it writes.
run_digests() {  # program
  local status=0
  "$1" < /dev/null 2> "$work/stderr.txt" | sha256sum | cut -c1-64 > "$work/digests.txt" ||
    status=$?
  echo "status $status" >> "$work/digests.txt"
  sha256sum < "$work/stderr.txt" | cut -c1-64 >> "$work/digests.txt"
  local file
  for file in BULLETIN.TXT BULLETIN.ANS NOTUSED.LST; do
    if [ -f "$file" ]; then sha256sum < "$file" | cut -c1-64; else echo "no $file"; fi
  done >> "$work/digests.txt"
  cat "$work/digests.txt"
}
compare_exact() {
  local ours theirs
  ours=$(run_digests "$quorvex")
  theirs=$(QUORVEX_SCAN_TIER=exact run_digests "$quorvex")
  if [ "$ours" = "$theirs" ]; then
    echo "  output against the exact path:  the same (standard output, errors, status, 3 files)"
  else
    echo "  output against the exact path:  DIFFERENT"
    diff <(echo "$ours") <(echo "$theirs") | sed 's/^/    /'
    exact_failed=1
  fi
}
exact_failed=0

# --- scenarios -------------------------------------------------------------
echo "quorvex benchmarks: $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs, size $size, $runs pairs"
echo "quorvex runs on the host's clock; the logs end today ($today). Times are wall"
echo "times; a ratio is the median of the pairs' ratios."

a100=$work/a100
a1000=$work/a1000
old=$work/old
small=$work/small

for shape in $shapes; do
  days_now=$window_days
  make_board "$a100" "$window_days"
  generate "$a100" "$shape shape, every line inside the window, 100 areas, days $window_days" \
    --size "$size" --areas 100 --shape "$shape"
  cd "$a100"
  header
  pair run_quorvex run_cat
  q_cat=$ratio
  time_row "cat LOG > /dev/null" "$b_min" "$b_median"
  pair run_quorvex run_wc
  q_wc=$ratio
  q_min=$a_min q_median=$a_median
  time_row "wc -l LOG" "$b_min" "$b_median"
  pair run_awk run_quorvex
  awk_q=$ratio
  time_row "mawk -f peer_tally.awk" "$a_min" "$a_median"
  time_row "quorvex > /dev/null" "$q_min" "$q_median"
  ratio_row "mawk / quorvex" "$awk_q" at-least 15
  ratio_row "quorvex / wc -l" "$q_wc" at-most 3.5
  printf '  %-30s %6.2f\n' "quorvex / cat" "$q_cat"
  rss_row
  echo "  tallies of quorvex and awk:     $(compare_tallies)"
  compare_exact

  make_board "$a1000" "$window_days"
  generate "$a1000" "$shape shape, every line inside the window, 1000 areas, days $window_days" \
    --size "$size" --areas 1000 --shape "$shape"
  cd "$a1000"
  run_awk
  header
  other_board=$a100
  pair run_quorvex run_quorvex_in
  time_row "quorvex, 1000 areas" "$a_min" "$a_median"
  time_row "quorvex, 100 areas" "$b_min" "$b_median"
  ratio_row "1000 areas / 100 areas" "$ratio" at-most 1.3
  # For the record: the bound on wc -l is the 100-area log's, above.
  pair run_quorvex run_wc
  printf '  %-30s %6.2f\n' "quorvex / wc -l" "$ratio"
  echo "  tallies of quorvex and awk:     $(compare_tallies)"
  compare_exact
  cd "$work"
  rm -rf "$a100" "$a1000"

  days_now=$old_window_days
  make_board "$old" "$old_window_days"
  generate "$old" "$shape shape, every line older than the window, 100 areas, days $old_window_days" \
    --size "$size" --areas 100 --older-than "$old_window_days" --shape "$shape"
  cd "$old"
  header
  pair run_quorvex run_wc
  time_row "wc -l LOG" "$b_min" "$b_median"
  time_row "quorvex > /dev/null" "$a_min" "$a_median"
  ratio_row "quorvex / wc -l" "$ratio" at-most 3
  rss_row
  compare_exact
  cd "$work"
  rm -rf "$old"
done

# The log rotated into a gzip copy the day before: the window lies in the
# copy, the live log holds one mail run of today.
rotated=$work/rotated
days_now=$window_days
make_board "$rotated" "$window_days"
generate "$rotated" "common shape, the log rotated into MAIL.LOG.1.gz yesterday, 100 areas, days $window_days" \
  --size "$size" --areas 100 --end "$(date -d yesterday +%m-%d-%Y)"
cd "$rotated"
gzip -6 MAIL.LOG
mv MAIL.LOG.gz MAIL.LOG.1.gz
printf '%s 06:00 Mail run\r\nMessages exported : 3 in GENERAL\r\n' "$(date +%m-%d-%y)" > MAIL.LOG
echo "   copy: $(awk -v b="$(stat -c %s MAIL.LOG.1.gz)" 'BEGIN { printf "%.1f", b / 1048576 }') MB gzipped"
header
pair run_quorvex run_gunzip
time_row "gzip -dc MAIL.LOG.1.gz" "$b_min" "$b_median"
time_row "quorvex > /dev/null" "$a_min" "$a_median"
ratio_row "quorvex / gzip -dc" "$ratio" at-most 1
rss_row
compare_exact
cd "$work"
rm -rf "$rotated"

days_now=$window_days
make_board "$small" "$window_days"
generate "$small" "1 MB, 100 areas, days $window_days" --size 1M --areas 100
cd "$small"
header
pair run_quorvex run_wc
time_row "quorvex > /dev/null" "$a_min" "$a_median"
rss_row
compare_exact
cd "$work"

if [ "$micro" = 1 ]; then
  echo
  echo "== microbenchmarks ($build_dir/bench/micro_bench)"
  "$build_dir/bench/micro_bench"
fi
if [ "$exact_failed" = 1 ]; then
  echo "run_benchmarks.sh: quorvex's output differs from the exact path's" >&2
  exit 1
fi
