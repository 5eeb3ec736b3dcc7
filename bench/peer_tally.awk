# peer_tally.awk: the tally a sysop would write in awk instead of running
# quorvex, kept portable to mawk (no gawk-only functions). It finds the first
# dated line (MM-DD-YY at the start) whose age is below days - 1 given
# today's date, sums the exports of every area from there to the end of the
# log (export lines before the first dated line count too), ranks the areas
# and prints a plain table.
#
#   mawk -v days=14 -v today=03-15-2024 -f peer_tally.awk MAIL.LOG
#
# today is MM-DD-YYYY (the host's date when left out).

# The Julian Day Number, every division truncated toward zero.
function day_number(y, m, d,    a) {
  a = int((m - 14) / 12)
  return d - 32075 + int(1461 * (y + 4800 + a) / 4) + int(367 * (m - 2 - 12 * a) / 12) \
         - int(3 * int((y + 4900 + a) / 100) / 4)
}

function trim(s) {
  sub(/^ +/, "", s)
  sub(/ +$/, "", s)
  return s
}

BEGIN {
  if (today == "") {
    "date +%m-%d-%Y" | getline today
    close("date +%m-%d-%Y")
  }
  if (days == "") days = 7
  today_number = day_number(substr(today, 7, 4) + 0, substr(today, 1, 2) + 0, substr(today, 4, 2) + 0)
  century = substr(today, 7, 2)
  open = 0; skipping = 0; day_count = 0; last_key = ""; areas = 0; total = 0
}

{ sub(/\r$/, "") }

/^ *[0-9][0-9]-[0-9][0-9]-[0-9][0-9]/ {
  line = $0
  sub(/^ +/, "", line)
  key = substr(line, 7, 2) substr(line, 1, 2) substr(line, 4, 2)
  if (!open) {
    age = today_number - day_number((century substr(key, 1, 2)) + 0, substr(key, 3, 2) + 0, substr(key, 5, 2) + 0)
    if (age >= days - 1) { skipping = 1; next }
    open = 1; skipping = 0
    start_text = substr($0, 1, 8)
  }
  if (key != last_key) day_count++
  last_key = key
  end_text = substr($0, 1, 8)
  next
}

skipping { next }

/^ *[Mm][Ee][Ss][Ss][Aa][Gg][Ee][Ss]/ {
  line = toupper($0)
  sub(/^ +/, "", line)
  at = index(line, "EXPORTED :")
  if (at == 0) next
  in_at = index(line, "IN")
  if (in_at < at + 10) {
    printf("peer_tally: no count before IN in line %d: %s\n", NR, $0) > "/dev/stderr"
    failed = 1
    exit 5
  }
  count = trim(substr(line, at + 10, in_at - (at + 10))) + 0
  name = trim(substr(line, in_at + 2))
  if (name == "") name = "NONAME"
  if (!(name in sent)) {
    areas++
    area[areas] = name
    first_day[name] = day_count
  }
  sent[name] += count
  last_day[name] = day_count
  total += count
}

END {
  if (failed) exit 5
  # Shell sort, busiest first; equal counts in order of name.
  for (gap = int(areas / 2); gap > 0; gap = int(gap / 2)) {
    for (i = gap + 1; i <= areas; i++) {
      moving = area[i]
      for (j = i; j > gap; j -= gap) {
        other = area[j - gap]
        if (sent[other] > sent[moving] || (sent[other] == sent[moving] && other <= moving)) break
        area[j] = other
      }
      area[j] = moving
    }
  }
  printf("Exports from %s to %s, %d days, %d areas, %d messages\n", start_text, end_text, day_count, areas, total)
  printf("%4s  %-12s %5s %10s %4s\n", "Rank", "Area", "Days", "Messages", "%")
  for (i = 1; i <= areas; i++) {
    name = area[i]
    share = total > 0 ? int(100 * sent[name] / total) : 0
    printf("%4d  %-12s %5d %10d %3d%%\n", i, name, last_day[name] - first_day[name] + 1, sent[name], share)
  }
}
