// The calendar date and the local time that a run is stamped with, and
// their string forms: the date as the console and the bulletins write it,
// the time as ISO 8601.
#pragma once

#include "basic/text_ops.hpp"

namespace quorvex {

struct CalendarDate {
  int year = 1980;
  int month = 1;
  int day = 1;
  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// Formats a date as MM-DD-YYYY.
Text dateTextOf(CalendarDate date);

// Formats a date as ISO 8601: "1993-04-07".
Text isoDateOf(CalendarDate date);

// A time on the local clock, with its offset from UTC.
struct LocalTime {
  CalendarDate date;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int utcOffsetMinutes = 0;
  friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

// Formats a time as ISO 8601 with its offset: "1993-04-07T12:00:00+02:00".
Text isoTextOf(const LocalTime& time);

}  // namespace quorvex
