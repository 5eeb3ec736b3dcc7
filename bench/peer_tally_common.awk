# peer_tally_common.awk: what the tallies of the tossers' logs share, the
# same tally as peer_tally.awk over dates that each format's script finds
# in its own way (mawk-portable). Run with the script of a format:
#
#   mawk -v days=14 -v today=03-15-2024 -f peer_tally_common.awk -f peer_tally_hpt.awk hpt.log
#
# today is MM-DD-YYYY (the host's date when left out). A format's script
# calls on_date(day number) for each line that carries a date and
# on_export(name, count) for each export it finds.

# The Julian Day Number, every division truncated toward zero.
function day_number(y, m, d,    a) {
  a = int((m - 14) / 12)
  return d - 32075 + int(1461 * (y + 4800 + a) / 4) + int(367 * (m - 2 - 12 * a) / 12) \
         - int(3 * int((y + 4900 + a) / 100) / 4)
}

# The date of a day number, into civil_y, civil_m, civil_d.
function civil(jd,    l, n, i, j) {
  l = jd + 68569
  n = int(4 * l / 146097)
  l = l - int((146097 * n + 3) / 4)
  i = int(4000 * (l + 1) / 1461001)
  l = l - int(1461 * i / 4) + 31
  j = int(80 * l / 2447)
  civil_d = l - int(2447 * j / 80)
  l = int(j / 11)
  civil_m = j + 2 - 12 * l
  civil_y = 100 * (n - 49) + i + l
}

function date_text(jd) {
  civil(jd)
  return sprintf("%02d-%02d-%02d", civil_m, civil_d, civil_y % 100)
}

function month_number(name) {
  return (index("JanFebMarAprMayJunJulAugSepOctNovDec", name) + 2) / 3
}

# A two-digit year in today's century, as peer_tally.awk reads it.
function full_year(yy) {
  return (century yy) + 0
}

# A line of date jd: the window opens at the first one inside it, and each
# change of date counts a day from there on.
function on_date(jd) {
  if (jd == last_jd) return
  last_jd = jd
  if (!open) {
    if (today_number - jd >= days - 1) { skipping = 1; return }
    open = 1; skipping = 0
    start_text = date_text(jd)
  }
  day_count++
  end_text = date_text(jd)
}

function on_export(name, count) {
  if (skipping) return
  name = toupper(name)
  if (!(name in sent)) {
    areas++
    area[areas] = name
    first_day[name] = day_count
  }
  sent[name] += count
  last_day[name] = day_count
  total += count
}

BEGIN {
  if (today == "") {
    "date +%m-%d-%Y" | getline today
    close("date +%m-%d-%Y")
  }
  if (days == "") days = 7
  today_year = substr(today, 7, 4) + 0
  today_month = substr(today, 1, 2) + 0
  today_day = substr(today, 4, 2) + 0
  today_number = day_number(today_year, today_month, today_day)
  century = substr(today, 7, 2)
  open = 0; skipping = 0; day_count = 0; last_jd = -1; areas = 0; total = 0
}

{ sub(/\r$/, "") }

END {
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
