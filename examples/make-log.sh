#!/usr/bin/env bash
# Writes a sample activity log to standard output: three weeks of mail runs
# for a board with a dozen message areas, the last run today, so that the
# configured window of days always finds recent lines. The counts are fixed
# by the day and the area, so two runs on the same day give the same log.
set -euo pipefail

days_back=${1:-20}
areas=(GENERAL SYSOP NETMAIL PROGRAM HamRadio GAMES FORSALE WEATHER Linux RETROCOMPUTING SCIFI_AND_FANTASY ANNOUNCE)
# Messages per run of each area (weights of 0 never export).
weights=(9 3 4 6 2 5 3 1 7 0 2 0)

line() { printf '%s\r\n' "$1"; }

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
