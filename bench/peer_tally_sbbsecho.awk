# sbbsecho's log for peer_tally_common.awk: "YYYY-MM-DD HH:MM:SS" on each
# line, and "Exported: N msgs CODE -> TAG".

/^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] / {
  stamp = substr($0, 1, 10)
  if (stamp != last_stamp) {
    last_stamp = stamp
    on_date(day_number(substr(stamp, 1, 4) + 0, substr(stamp, 6, 2) + 0, substr(stamp, 9, 2) + 0))
  }
  if ($3 == "Exported:" && $(NF - 1) == "->") on_export($NF, $4 + 0)
}
