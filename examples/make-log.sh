#!/usr/bin/env bash
# Writes a sample activity log to standard output: three weeks of mail runs
# for a board with a dozen message areas, the last run today, so that the
# configured window of days always finds recent lines. The counts are fixed
# by the day and the area, so two runs on the same day give the same log.
#
# With --format NAME (native, hpt, sbbsecho, squish, crashmail or enigma)
# it writes the same board's mail runs as that tosser logs them: each run
# tosses a few messages in and then exports the board's own, and an area
# that exported nothing in a run gets no line (no tosser writes one), so
# every format, native among them, gives the same bulletin.
set -euo pipefail
export LC_ALL=C

format=
if [ "${1:-}" = --format ]; then
  format=${2:?make-log.sh: --format needs a name}
  shift 2
fi
days_back=${1:-20}
areas=(GENERAL SYSOP NETMAIL PROGRAM HamRadio GAMES FORSALE WEATHER Linux RETROCOMPUTING SCIFI_AND_FANTASY ANNOUNCE)
# Messages per run of each area (weights of 0 never export).
weights=(9 3 4 6 2 5 3 1 7 0 2 0)

line() { printf '%s\r\n' "$1"; }

# The sample board's own log, in the mail program's native form.
sample_log() {
  for ((age = days_back; age >= 0; age--)); do
    stamp=$(date -d "today - $age days" +%m-%d-%y)
    for run in 1 2 3; do
      case $run in 1) clock="06:15" ;; 2) clock="13:40" ;; 3) clock="22:05" ;; esac
      line "$stamp $clock Mail run $run started"
      line "  Polling hub 1:234/5 ... connected, session complete"
      line "  Tossing inbound packets: 3 bundles"
      for i in "${!areas[@]}"; do
        area=${areas[$i]}
        weight=${weights[$i]}
        # SYSOP stops exporting a week before the end: it shows as removed.
        if [ "$area" = SYSOP ] && [ "$age" -lt 7 ]; then continue; fi
        if [ "$weight" -eq 0 ]; then
          [ "$run" -eq 2 ] && line "Messages exported : 0 in $area"
          continue
        fi
        count=$(( (age * 7 + i * 3 + run * 5) % (weight + 1) ))
        line "  Scanning $area"
        if [ "$area" = Linux ] || [ "$area" = HamRadio ]; then
          line "Messages Exported : $count in $area"
        else
          line "Messages exported : $count in $area"
        fi
      done
      line "  Packing outbound mail: done"
      line "$stamp $clock Mail run $run complete"
    done
  done
}

# The areas (upper-case tags) and counts of one run: exports, then the
# messages tossed in from the hub.
run_counts() {
  exported=() imported=()
  for i in "${!areas[@]}"; do
    local weight=${weights[$i]} count=0
    if [ "$weight" -gt 0 ] && ! { [ "$i" -eq 1 ] && [ "$age" -lt 7 ]; }; then
      count=$(( (age * 7 + i * 3 + run * 5) % (weight + 1) ))
    fi
    exported+=("$count")
    imported+=($(( (age + i + run) % 4 == 0 ? 1 + (age + i) % 5 : 0 )))
  done
}

tag_of() { printf '%s' "${areas[$1]^^}"; }

# hpt: a session header carries the date, the lines only the time.
hpt_run() {
  printf '%s\n' "----------  $(date -d "$day" '+%a %d %b %Y'), hpt/lnx 1.9"
  printf '1 %s  Start tossing...\n' "$clock:00"
  for i in "${!areas[@]}"; do
    [ "${imported[$i]}" -gt 0 ] && printf '4 %s  echo area %s - %d msgs\n' "$clock:01" "$(tag_of "$i")" "${imported[$i]}"
  done
  printf '1 %s  Start scanning...\n' "$clock:02"
  for i in "${!areas[@]}"; do
    [ "${exported[$i]}" -gt 0 ] && printf 'E %s  echo area %s - %d msgs\n' "$clock:03" "$(tag_of "$i")" "${exported[$i]}"
  done
  printf '\n'
}

sbbsecho_run() {
  local stamp="$day $clock"
  printf '%s:00 sbbsecho 3.20 started\n' "$stamp"
  for i in "${!areas[@]}"; do
    [ "${imported[$i]}" -gt 0 ] && printf '%s:01 Imported: %5d msgs %20s <- %s\n' "$stamp" "${imported[$i]}" "fido_${areas[$i],,}" "$(tag_of "$i")"
  done
  for i in "${!areas[@]}"; do
    [ "${exported[$i]}" -gt 0 ] && printf '%s:02 Exported: %5d msgs %20s -> %s\n' "$stamp" "${exported[$i]}" "fido_${areas[$i],,}" "$(tag_of "$i")"
  done
  printf '%s:03 sbbsecho exiting\n' "$stamp"
}

# Squish: no year; Toss= of a toss pass imports, Sent= of a scan pass
# exports (to the one hub).
squish_run() {
  local stamp
  stamp="$(date -d "$day" '+%d %b') $clock"
  printf '+ %s:00 SQSH Begin, Squish/Linux v1.12.0\n' "$stamp"
  printf '# %s:00 SQSH Tossing msgs from /fido/inbound\n' "$stamp"
  for i in "${!areas[@]}"; do
    [ "${imported[$i]}" -gt 0 ] && printf ': %s:01 SQSH    %-14s (Toss=%04d)\n' "$stamp" "$(tag_of "$i")" "${imported[$i]}"
  done
  printf '# %s:02 SQSH Scanning messages\n' "$stamp"
  for i in "${!areas[@]}"; do
    [ "${exported[$i]}" -gt 0 ] && printf ': %s:02 SQSH    %-14s (Toss=0000  Sent=%04d)\n' "$stamp" "$(tag_of "$i")" "${exported[$i]}"
  done
  printf '+ %s:03 SQSH End.\n' "$stamp"
}

# CrashMail II at LOGLEVEL 4: one line per message exported.
crashmail_run() {
  local stamp total=0 n
  stamp="$(date -d "$day" '+%d-%b-%y') $clock"
  printf -- '- %s:00 CrashMail II 1.7 started successfully!\n' "$stamp"
  printf '^ %s:00 Tossing files in /fido/inbound...\n' "$stamp"
  for i in "${!areas[@]}"; do
    [ "${imported[$i]}" -gt 0 ] && printf '= %s:01 Area %s -- %d messages\n' "$stamp" "$(tag_of "$i")" "${imported[$i]}"
  done
  printf '^ %s:02 Scanning all areas for messages to export\n' "$stamp"
  for i in "${!areas[@]}"; do
    for ((n = 0; n < ${exported[$i]}; n++)); do
      printf '= %s:02 Exporting message #%d from "Sysop" to "All" in %s\n' "$stamp" $((++total + 1)) "$(tag_of "$i")"
    done
  done
  printf '= %s:03 %d messages exported\n' "$stamp" "$total"
  printf -- '- %s:03 CrashMail end\n' "$stamp"
}

# ENiGMA: JSON lines stamped in UTC, with the board's local area tags.
enigma_run() {
  local time
  time=$(date -u -d "@$(date -d "$day $clock" +%s)" '+%Y-%m-%dT%H:%M')
  local head='{"name":"ENiGMA\u00bd","hostname":"bbs","pid":1234,"level":30'
  local success="" separator=""
  for i in "${!areas[@]}"; do
    [ "${imported[$i]}" -gt 0 ] && success+="$separator\"${areas[$i],,}\":${imported[$i]}" && separator=,
  done
  if [ -n "$success" ]; then
    printf '%s,"areaSuccess":{%s},"areaDuplicates":{},"msg":"Packet imported","time":"%s:01.000Z","v":0}\n' "$head" "$success" "$time"
  fi
  for i in "${!areas[@]}"; do
    [ "${exported[$i]}" -gt 0 ] && printf '%s,"areaTag":"%s","messagesExported":%d,"msg":"Export complete","time":"%s:02.000Z","v":0}\n' "$head" "${areas[$i],,}" "${exported[$i]}" "$time"
  done
  return 0
}

native_run() {
  local stamp
  stamp="$(date -d "$day" +%m-%d-%y) $clock"
  line "$stamp Mail run $run started"
  for i in "${!areas[@]}"; do
    [ "${exported[$i]}" -gt 0 ] && line "Messages exported : ${exported[$i]} in $(tag_of "$i")"
  done
  line "$stamp Mail run $run complete"
}

case $format in
  "") sample_log; exit 0 ;;
  native | hpt | sbbsecho | squish | crashmail | enigma) ;;
  *) echo "make-log.sh: no log format '$format'" >&2; exit 2 ;;
esac
for ((age = days_back; age >= 0; age--)); do
  day=$(date -d "today - $age days" +%Y-%m-%d)
  for run in 1 2 3; do
    case $run in 1) clock="06:15" ;; 2) clock="13:40" ;; 3) clock="22:05" ;; esac
    run_counts
    "${format}_run"
  done
done
