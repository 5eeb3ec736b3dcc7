#!/usr/bin/env bash
# Sets up the sample board in examples/out (configuration and a fresh log
# ending today) and runs quorvex there. Leaves BULLETIN.TXT, BULLETIN.ANS and
# NOTUSED.LST in examples/out.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=${1:-$here/../build/src/run/quorvex}
out=$here/out
mkdir -p "$out"
cp "$here/QUORVEX.CFG" "$out/QUORVEX.CFG"
"$here/make-log.sh" > "$out/MAILRUN.LOG"
cd "$out"
status=0
"$binary" < /dev/null || status=$?
echo
echo "quorvex exited with status $status; its files are in $out:"
ls -l "$out"
exit "$status"
