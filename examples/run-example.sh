#!/usr/bin/env bash
# Sets up the sample board in examples/out (configuration and a fresh log
# ending today) and runs quorvex there. Leaves BULLETIN.TXT, BULLETIN.ANS and
# NOTUSED.LST in examples/out, and beside them the other outputs: the UTF-8
# bulletin BULLETIN.UTF8, the page bulletin.html and areas.json, the two
# ANSI bulletins ending with a SAUCE record.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# The program of the README's program-only build, or the one named.
binary=${1:-$here/../build-program/src/run/quorvex}
if [ ! -x "$binary" ]; then
  echo "run-example.sh: no program at $binary: build it first (see README.md) or name it" >&2
  exit 1
fi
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
exit "$status"
