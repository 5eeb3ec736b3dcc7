#!/usr/bin/env bash
# Sets up the sample board in examples/out (configuration and a fresh log
# ending today) and runs quorvex there. Leaves BULLETIN.TXT, BULLETIN.ANS and
# NOTUSED.LST in examples/out, and beside them the other outputs: the UTF-8
# bulletin BULLETIN.UTF8, the page bulletin.html and areas.json, the two
# ANSI bulletins ending with a SAUCE record. Then the same board once per
# log format in examples/out/boards/NAME (native, hpt, sbbsecho, squish,
# crashmail, enigma): the same mail runs in each tosser's log, which must
# give the same three files.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# The program of the README's program-only build, or the one named.
binary=${1:-$here/../build-program/src/run/quorvex}
if [ ! -x "$binary" ]; then
  echo "run-example.sh: no program at $binary: build it first (see README.md) or name it" >&2
  exit 1
fi
# The runs below are made from the boards' own directories.
binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")
out=$here/out
mkdir -p "$out"
cp "$here/QUORVEX.CFG" "$out/QUORVEX.CFG"
"$here/make-log.sh" > "$out/MAILRUN.LOG"
cd "$out"
others=(--utf8=BULLETIN.UTF8 --html=bulletin.html --json=areas.json --sauce)
# A program without the output options writes the three files alone.
if ! "$binary" --help 2>/dev/null | grep -q -e '--html'; then
  echo "($binary takes no --html yet: the three files alone)"
  others=()
fi
status=0
"$binary" "${others[@]}" < /dev/null || status=$?
echo
echo "quorvex exited with status $status; its files are in $out:"
ls -l "$out"
[ "$status" -eq 0 ] || exit "$status"

# A board per log format. hpt's and sbbsecho's stamps also read as native
# dated lines, so their boards name the format in quorvex.conf; the others
# are told by their own lines.
formats=(native hpt sbbsecho squish crashmail enigma)
for format in "${formats[@]}"; do
  board=$out/boards/$format
  mkdir -p "$board"
  case $format in
    native) log=MAILRUN.LOG ;;
    enigma) log=enigma-bbs.log ;;
    *) log=$format.log ;;
  esac
  "$here/make-log.sh" --format "$format" > "$board/$log"
  sed "6s/.*/$log\r/" "$here/QUORVEX.CFG" > "$board/QUORVEX.CFG"
  rm -f "$board/quorvex.conf"
  case $format in hpt | sbbsecho) echo "log-format = $format" > "$board/quorvex.conf" ;; esac
  (cd "$board" && "$binary" --quiet < /dev/null > /dev/null) || {
    echo "quorvex failed on the $format board in $board" >&2
    exit 1
  }
done
for format in "${formats[@]:1}"; do
  for file in BULLETIN.TXT BULLETIN.ANS NOTUSED.LST; do
    if ! cmp -s "$out/boards/native/$file" "$out/boards/$format/$file"; then
      echo "the $format board's $file differs from the native board's" >&2
      exit 1
    fi
  done
done
echo
echo "The boards in $out/boards (${formats[*]}) gave the same bulletins."
