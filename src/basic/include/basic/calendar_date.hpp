// The calendar date and the moment of the local clock that a run is
// stamped with, and their text forms: the date as the console and the
// bulletins write it, the moment as ISO 8601.
#pragma once

#include "basic/text_ops.hpp"

namespace quorvex {

struct CalendarDate {
  int year = 1980;
  int month = 1;
  int day = 1;
  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// A date as MM-DD-YYYY.
Text dateTextOf(CalendarDate date);

// A moment on the local clock, with the local time's offset from UTC.
struct LocalTime {
  CalendarDate date;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int utcOffsetMinutes = 0;
  friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

// A moment as ISO 8601 with its offset: "1993-04-07T12:00:00+02:00".
Text isoTextOf(const LocalTime& time);

}  // namespace quorvex
