# hpt's log for peer_tally_common.awk: the date of the session header
# before each line, a day later when the time goes back; the summary lines
# "echo area TAG - N msgs" of a scan (key E, or after "Start scanning").

/^--+ +[A-Z][a-z][a-z] [0-9][0-9] [A-Z][a-z][a-z] [0-9]+,/ {
  line = $0
  sub(/^-+ +/, "", line)
  split(line, part, /[ ,]/)
  year = part[4] + 0
  if (length(part[4]) == 2) year = full_year(part[4])
  session = day_number(year, month_number(part[3]), part[2] + 0)
  last_time = ""; scanning = 0
  on_date(session)
  next
}

/^[^ ] [0-9][0-9]:[0-9][0-9]:[0-9][0-9] / {
  if (session == "") next
  time = substr($0, 3, 8)
  if (last_time != "" && time < last_time) session++
  last_time = time
  on_date(session)
  message = substr($0, 12)
  sub(/^ +/, "", message)
  if (message ~ /^Start /) { scanning = message ~ /^Start (scanning|packing)/; next }
  if (message ~ /^echo area [^ ]+ - [0-9]+ msgs$/ && (substr($0, 1, 1) == "E" || scanning)) {
    split(message, word, " ")
    on_export(word[3], word[5] + 0)
  }
}
