# ENiGMA's log of JSON lines for peer_tally_common.awk: the UTC "time" of
# each line as a local date (strftime, which mawk 1.3.4 and gawk have), and
# the areaTag and messagesExported of the "Export complete" lines.

/^\{/ {
  if (!match($0, /"time":"[0-9-]+T[0-9:]+/)) next
  stamp = substr($0, RSTART + 8, 16)
  if (stamp != last_stamp) {
    last_stamp = stamp
    seconds = (day_number(substr(stamp, 1, 4) + 0, substr(stamp, 6, 2) + 0, substr(stamp, 9, 2) + 0) - 2440588) * 86400 \
              + substr(stamp, 12, 2) * 3600 + substr(stamp, 15, 2) * 60
    split(strftime("%Y %m %d", seconds), local, " ")
    on_date(day_number(local[1] + 0, local[2] + 0, local[3] + 0))
  }
  if (index($0, "\"messagesExported\":") == 0) next
  if (!match($0, /"areaTag":"[^"]*"/)) next
  tag = substr($0, RSTART + 11, RLENGTH - 12)
  if (!match($0, /"messagesExported":[0-9]+/)) next
  on_export(tag, substr($0, RSTART + 19, RLENGTH - 19) + 0)
}
