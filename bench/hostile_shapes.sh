#!/usr/bin/env bash
# Whole-process runs of quorvex on logs made to cost, each at 1x, 2x and 4x
# of its size, so that its time can be seen to grow in proportion to what
# it reads and its memory not at all:
#   end-byte runs        the live log: a dated line, runs of byte 26, CR and
#                        LF (each byte 26 of a run followed by more of them),
#                        then a line that makes every byte 26 a character;
#   end-byte runs (gz)   the same in a gzip copy MAIL.LOG.1.gz;
#   areas left out (gz)  a gzip copy naming 1000 areas, then many areas of
#                        long names that the full table leaves out;
#   NUL bomb (gz)        a gzip copy of 1 MB a GB that inflates to NUL bytes
#                        (5, 10 and 20 GB by default);
#   many copies (gz)     500 gzip copies a day apart (1000, 2000).
# Each run makes its outputs anew, as the first run of a board does.
# Each figure is the median of --runs runs under GNU time (wall seconds and
# peak resident set). The script exits non-zero when a peak reaches 16 MiB,
# or when a shape at 4x takes more than 6 times as long as at 1x.
#
#   bench/hostile_shapes.sh [--runs 3] [--bomb-gb 5] [--program PATH]
#                           [--build-dir DIR] [--keep]
#
# --bomb-gb sets the NUL bomb at 1x (4x is four times that). --program times
# another quorvex binary; otherwise the Release build of run_benchmarks.sh
# (build-bench) is made and used.
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

runs=3
bomb_gb=5
build_dir=$root/build-bench
program=
keep=0
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --bomb-gb) bomb_gb=$2; shift 2 ;;
    --program) program=$2; shift 2 ;;
    --build-dir) build_dir=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,25p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "hostile_shapes.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
for number in "$runs" "$bomb_gb"; do
  case $number in ''|*[!0-9]*|0) echo "hostile_shapes.sh: $number is no whole number above 0" >&2; exit 2 ;; esac
done
for tool in gzip mawk /usr/bin/time; do
  command -v "$tool" > /dev/null || { echo "hostile_shapes.sh: $tool is missing" >&2; exit 1; }
done

if [ -n "$program" ]; then
  [ -x "$program" ] || { echo "hostile_shapes.sh: $program is no program" >&2; exit 2; }
  quorvex=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
else
  cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DQUORVEX_BENCHMARKS=ON \
    -DQUORVEX_TESTS=OFF > /dev/null
  jobs=$(nproc)
  [ "$jobs" -gt 6 ] && jobs=6
  cmake --build "$build_dir" -j "$jobs" --target quorvex > /dev/null
  quorvex=$build_dir/src/run/quorvex
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/qvhostile.XXXXXX")
cleanup() {
  if [ "$keep" = 1 ]; then echo "work directory kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

# The logs end today; the copy's line is of two days ago, inside the window.
today=$(date +%m-%d-%y)
before=$(date -d '2 days ago' +%m-%d-%y)
dated() { printf '%s 06:00 Mail run\r\nMessages exported : 3 in GENERAL\r\n' "$1"; }

# A board in $work/$1 whose live log holds today's run.
board() {
  mkdir -p "$work/$1"
  printf '%s\r\n' "Hostile board" "-" "-" "-" "-" MAIL.LOG BULLETIN.TXT BULLETIN.ANS 7 \
    > "$work/$1/QUORVEX.CFG"
  dated "$today" > "$work/$1/MAIL.LOG"
}

end_bytes() { yes $'\x1a\r' | head -c "$1" || true; }  # runs of 26, 13, 10
left_out() {  # count of long names left out
  mawk -v n="$1" 'BEGIN {
    for (i = 1; i <= 1000; i++) printf "Messages exported : 1 in A%d\r\n", i
    long = sprintf("%1000s", ""); gsub(/ /, "N", long)
    for (i = 0; i < n; i++) printf "Messages exported : 2 in L%s%d\r\n", long, i }'
}

# One gigabyte of NUL bytes as one gzip member, made once; a bomb of k GB is
# k members in a row, as gzip reads them.
nul_gb=$work/nul-gb.gz
make_bomb() {  # board, gigabytes
  [ -f "$nul_gb" ] || head -c 1G /dev/zero | gzip -9 > "$nul_gb"
  { dated "$before" | gzip -9; for ((i = 0; i < $2; i++)); do cat "$nul_gb"; done; } \
    > "$work/$1/MAIL.LOG.1.gz"
}

# Makes the shape at a factor in a board; read_mb: what the run reads (the
# live log and the copy inflated), in MB.
make_shape() {  # shape, factor, board
  local b=$3
  board "$b"
  case $1 in
    end-bytes)
      { dated "$today"; end_bytes $((64 * 1048576 * $2)); printf 'x\r\n'; } > "$work/$b/MAIL.LOG"
      read_mb=$((64 * $2)) ;;
    end-bytes-gz)
      { dated "$before"; end_bytes $((64 * 1048576 * $2)); printf 'x\r\n'; } |
        gzip -6 > "$work/$b/MAIL.LOG.1.gz"
      read_mb=$((64 * $2)) ;;
    left-out-gz)
      { dated "$before"; left_out $((30000 * $2)); } | gzip -6 > "$work/$b/MAIL.LOG.1.gz"
      read_mb=$((30000 * $2 * 1030 / 1048576)) ;;
    nul-bomb-gz)
      make_bomb "$b" $((bomb_gb * $2))
      read_mb=$((1024 * bomb_gb * $2)) ;;
    many-copies-gz)
      for ((i = 1; i <= 500 * $2; i++)); do
        dated "$(date -d "$i days ago" +%m-%d-%y)" | gzip -1 > "$work/$b/MAIL.LOG.$i.gz"
      done
      read_mb=0 ;;
  esac
}

# The median wall seconds and peak KiB of $runs runs in the board, in
# run_seconds and run_kib.
measure() {
  local b=$work/$1 s=() k=() line
  for ((r = 0; r < runs; r++)); do
    rm -f "$b/BULLETIN.TXT" "$b/BULLETIN.ANS" "$b/NOTUSED.LST"
    (cd "$b" && /usr/bin/time -f '%e %M' -o "$work/time.txt" "$quorvex" \
      < /dev/null > /dev/null 2> "$work/stderr.txt") || {
      echo "hostile_shapes.sh: quorvex failed in $b:" >&2
      cat "$work/stderr.txt" >&2
      exit 1
    }
    line=$(tail -n 1 "$work/time.txt")
    s+=("${line% *}")
    k+=("${line#* }")
  done
  run_seconds=$(printf '%s\n' "${s[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  run_kib=$(printf '%s\n' "${k[@]}" | sort -g | tail -n 1)
}

failed=0
printf '%-16s %6s %10s %9s %9s %10s\n' shape size "read MB" "median s" "s per 1x" "peak MiB"
for shape in end-bytes end-bytes-gz left-out-gz nul-bomb-gz many-copies-gz; do
  first=
  for factor in 1 2 4; do
    make_shape "$shape" "$factor" "$shape-$factor"
    measure "$shape-$factor"
    [ -n "$first" ] || first=$run_seconds
    printf '%-16s %5sx %10s %9s %9s %10s\n' "$shape" "$factor" "$read_mb" \
      "$run_seconds" \
      "$(awk -v s="$run_seconds" -v f="$factor" 'BEGIN { printf "%.3f", s / f }')" \
      "$(awk -v k="$run_kib" 'BEGIN { printf "%.1f", k / 1024 }')"
    if [ "$run_kib" -ge $((16 * 1024)) ]; then
      echo "  peak memory of $shape at ${factor}x reaches 16 MiB" >&2
      failed=1
    fi
    if [ "$factor" = 4 ] && awk -v a="$first" -v b="$run_seconds" 'BEGIN { exit !(b > 6 * a && b > 0.5) }'; then
      echo "  $shape at 4x takes more than 6 times as long as at 1x" >&2
      failed=1
    fi
    rm -rf "${work:?}/$shape-$factor"
  done
done
exit "$failed"
