# CrashMail II's log for peer_tally_common.awk: "C DD-Mon-YY HH:MM:SS",
# and one export per "Exporting message #N from ... in TAG" line.

/^. [0-9][0-9]-[A-Z][a-z][a-z]-[0-9][0-9] / {
  stamp = substr($0, 3, 9)
  if (stamp != last_stamp) {
    last_stamp = stamp
    on_date(day_number(full_year(substr(stamp, 8, 2)), month_number(substr(stamp, 4, 3)), substr(stamp, 1, 2) + 0))
  }
  if ($4 == "Exporting" && $(NF - 1) == "in" && index($0, "\" in ") > 0) on_export($NF, 1)
}
