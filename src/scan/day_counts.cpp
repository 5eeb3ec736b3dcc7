// The counts of each day of a log's lines, handed to the sink a day at a
// time.
#include "scan/day_counts.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "scan/day_number.hpp"

namespace quorvex {
namespace {

// A count as the store keeps it: a whole number (the log is another
// program's file, so a count with a fraction is rounded).
// How much of an area's name the warning quotes.
constexpr std::size_t quotedNameBytes = 64;

// Infinite and NaN counts become 0, because llround has no defined result for them. Halves round
// away from zero, so 2.5 gives 3.
std::int64_t wholeCount(double count) {
  return std::isfinite(count) ? std::llround(count) : 0;
}

}  // namespace

DayCounter::DayCounter(DaySink& sink, std::int32_t today, std::string todayText,
                       const AreaExclusions* exclusions)
    : sink_(sink),
      today_(today),
      todayText_(std::move(todayText)),
      exclusions_(exclusions),
      slotAreas_(static_cast<std::size_t>(areaSlots) + 1, -1),
      slotTallies_(static_cast<std::size_t>(areaSlots) + 1) {}

// A key of up to 7 bytes is compared in packed form, so a run of lines with one date parses it
// once. A packed value of 0 never matches and is parsed each time.
void DayCounter::datedLineOfNewKey(std::string_view keyText) {
  const std::uint64_t packed = keyText.size() <= 7 ? packedKey(keyText) : 0;
  if (packed == 0 || packed != lastKey_) {
    lastDay_ = readableLineDayNumber(keyText, todayText_).value_or(noDay);
    lastKey_ = packed;
    lastHead_ = 0;
  }
  // A line whose date can't be read leaves the open day as it is, and later counts still go to
  // that day.
  if (lastDay_ == noDay) return;
  if (lastDay_ != day_) {
    if (day_ != noDay) {
      handOver(whole_);
      earliest_ = std::min(earliest_, day_);
    }
    day_ = lastDay_;
    // A new stamp outdates the slot tallies of earlier days without a pass over them.
    dayStamp_ = ++lastStamp_;
    lines_ = 0;
    // A day is whole only if the log already held an earlier date and it is not today. With dates
    // 1, 3, 2 April, the 1st is not whole, but the 3rd and the 2nd are.
    whole_ = earliest_ < day_ && day_ != today_;
  }
  ++lines_;
}

int DayCounter::areaOf(std::string_view name) {
  if (const auto found = areaIndex_.find(name); found != areaIndex_.end()) {
    return found->second;
  }
  if (nameBytes_ + name.size() > dayAreaNameBytes) {
    if (warning_.empty()) {
      warning_ = "too many areas for the history: area " +
                 std::string(name.substr(0, quotedNameBytes)) + " and later ones not kept";
    }
    return notKept;
  }
  // The names, exclusions and tallies grow together, so one index serves all three.
  nameBytes_ += name.size();
  const int index = static_cast<int>(areaNames_.size());
  areaNames_.emplace_back(name);
  excluded_.push_back(exclusions_ != nullptr && exclusions_->matches(name));
  tallies_.emplace_back();
  areaIndex_.emplace(std::string(name), index);
  return index;
}

void DayCounter::addCounts(const AreaCounts& counts) {
  if (day_ == noDay) return;
  const int area = areaOf(counts.area);
  if (area == notKept || excluded_[static_cast<std::size_t>(area)]) return;
  addExported(static_cast<std::size_t>(area), counts.exported);
  // Without this return, an area whose lines give no imports would be reported as having imported
  // 0.
  if (!counts.importsGiven) return;
  Tally& tally = tallies_[static_cast<std::size_t>(area)];
  tally.importsGiven = true;
  tally.imported += counts.imported;
  tally.duplicates += counts.duplicates;
}

void DayCounter::touch(std::size_t area) {
  tallies_[area].touched = true;
  touched_.push_back(area);
}

bool DayCounter::startSlotDay(const AreaTable& table, int slot) {
  if (day_ == noDay) return false;
  int& area = slotAreas_[static_cast<std::size_t>(slot)];
  if (area < 0) area = areaOf(areaIdentity(table.slot(slot)));
  if (area == notKept) return false;
  // The area may already be touched by a count given by name; a second entry would hand it over
  // twice.
  if (!tallies_[static_cast<std::size_t>(area)].touched) touch(static_cast<std::size_t>(area));
  SlotTally& tally = slotTallies_[static_cast<std::size_t>(slot)];
  tally.stamp = dayStamp_;
  tally.exported = 0;
  touchedSlots_.push_back(slot);
  return true;
}

void DayCounter::handOver(bool whole) {
  // Slot counts are folded in before the tallies are read and reset below. An area with 2 by name
  // and 4 by slot is handed over with 6.
  for (const int slot : touchedSlots_) {
    const auto at = static_cast<std::size_t>(slot);
    tallies_[static_cast<std::size_t>(slotAreas_[at])].exported += slotTallies_[at].exported;
  }
  touchedSlots_.clear();
  handed_.day = day_;
  handed_.lines = lines_;
  handed_.whole = whole;
  handed_.areas.resize(touched_.size());
  for (std::size_t i = 0; i < touched_.size(); ++i) {
    Tally& tally = tallies_[touched_[i]];
    AreaDayTally& area = handed_.areas[i];
    area.area = areaNames_[touched_[i]];
    area.exported = wholeCount(tally.exported);
    area.importsGiven = tally.importsGiven;
    area.imported = tally.importsGiven ? wholeCount(tally.imported) : 0;
    area.duplicates = tally.importsGiven ? wholeCount(tally.duplicates) : 0;
    tally = Tally();
  }
  touched_.clear();
  sink_.addDay(handed_);
}

void DayCounter::finish(bool stoppedEarly) {
  // A scan that stopped early may have missed lines of its last day, so that day is not whole.
  if (day_ != noDay) handOver(whole_ && !stoppedEarly);
  day_ = noDay;
  dayStamp_ = noStamp;
}

void DayCounter::startAgain() {
  for (const std::size_t area : touched_) tallies_[area] = Tally();
  touched_.clear();
  // The slots' tallies need no reset: no later day takes their stamps.
  touchedSlots_.clear();
  day_ = noDay;
  dayStamp_ = noStamp;
  lines_ = 0;
  earliest_ = INT32_MAX;
  // The table the slots were looked up in is set back too.
  std::fill(slotAreas_.begin(), slotAreas_.end(), -1);
  // Days already handed over will be read again, and would count twice if the sink kept them.
  sink_.dropDays();
}

}  // namespace quorvex
