# Squish's log for peer_tally_common.awk: "K DD Mon HH:MM:SS SQSH" with no
# year (the year that puts the date on today or before it), and the Sent=
# of the area lines of a "Scanning messages" pass.

/^. [0-9][0-9] [A-Z][a-z][a-z] [0-9][0-9]:[0-9][0-9]:[0-9][0-9] / {
  stamp = substr($0, 3, 6)
  if (stamp != last_stamp) {
    last_stamp = stamp
    day = substr(stamp, 1, 2) + 0
    month = month_number(substr(stamp, 4, 3))
    year = today_year
    if (month > today_month || (month == today_month && day > today_day)) year--
    on_date(day_number(year, month, day))
  }
  if ($5 != "SQSH") next
  first = substr($0, 1, 1)
  if (first == "#") {
    if ($6 == "Scanning") scanning = 1
    else if ($6 ~ /^Tossing/) scanning = 0
    next
  }
  if (first == ":" && scanning && $7 ~ /^\(Toss=/ && $8 ~ /^Sent=/) {
    count = $8
    sub(/^Sent=/, "", count)
    sub(/\)$/, "", count)
    on_export($6, count + 0)
  }
}
