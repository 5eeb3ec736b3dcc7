#!/usr/bin/env bash
# Makes the README's pictures of the page, docs/page-390.png and
# docs/page-1280.png: the example board's bulletin.html (run-example.sh)
# drawn by Debian's Chromium at a phone's and a desktop's width, through the
# browser test's own driver (npm ci --prefix tests/browser first).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$here/..
"$here/run-example.sh" "$@" > /dev/null
node "$root/tests/browser/check_page.mjs" "$here/out/bulletin.html" 390 1280 \
  --screenshots "$root/docs" > /dev/null
ls -l "$root/docs/page-390.png" "$root/docs/page-1280.png"
