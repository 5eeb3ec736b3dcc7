#!/usr/bin/env bash
# Makes the README's pictures of the page, docs/page-390.png and
# docs/page-1280.png: the example board's bulletin.html (run-example.sh)
# drawn by Debian's Chromium at a phone's and a desktop's width, through the
# browser test's own driver (npm ci --prefix tests/browser first). Then
# docs/page-with-history.png: the example board tossing with sbbsecho, its
# log of 120 days read once with a history store, at a desktop's width.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$here/..
"$here/run-example.sh" "$@" > /dev/null
node "$root/tests/browser/check_page.mjs" "$here/out/bulletin.html" 390 1280 \
  --screenshots "$root/docs" > /dev/null

binary=${1:-$here/../build-program/src/run/quorvex}
binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")
board=$(mktemp -d "${TMPDIR:-/tmp}/quorvex-history.XXXXXX")
trap 'rm -rf "$board"' EXIT
"$here/make-log.sh" --format sbbsecho 120 > "$board/sbbsecho.log"
sed "6s/.*/sbbsecho.log\r/" "$here/QUORVEX.CFG" > "$board/QUORVEX.CFG"
(cd "$board" && "$binary" --quiet --log-format=sbbsecho --history=history.db \
  --html=bulletin.html --title="The Quiet Harbour BBS" < /dev/null)
node "$root/tests/browser/check_page.mjs" "$board/bulletin.html" 1280 --screenshots "$board" \
  > /dev/null
cp "$board/page-1280.png" "$root/docs/page-with-history.png"
ls -l "$root/docs/page-390.png" "$root/docs/page-1280.png" "$root/docs/page-with-history.png"
