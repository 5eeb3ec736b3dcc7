// Lays out the SAUCE record's fields in their order and widths.
#include "bulletin/sauce_record.hpp"

#include <algorithm>

namespace quorvex {
namespace {

constexpr std::uint8_t characterData = 1;  // DataType: a character stream
constexpr std::uint8_t ansiFile = 1;       // FileType of character data: ANSI

class RecordBuilder {
 public:
  explicit RecordBuilder(std::array<char, sauceRecordSize>& record) : record_(record) {}

  // A character field: the value truncated to the width, the rest filled.
  void characters(std::string_view value, std::size_t width, char fill = ' ') {
    const std::size_t kept = std::min(value.size(), width);
    std::copy_n(value.data(), kept, record_.data() + at_);
    std::fill_n(record_.data() + at_ + kept, width - kept, fill);
    at_ += width;
  }
  // An unsigned integer field, least significant byte first.
  void integer(std::uint32_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
      record_[at_ + i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
    }
    at_ += width;
  }
  std::size_t at() const { return at_; }

 private:
  std::array<char, sauceRecordSize>& record_;
  std::size_t at_ = 0;
};

// CCYYMMDD, each part clamped to its number of digits.
std::array<char, 8> dateField(CalendarDate date) {
  std::array<char, 8> digits{};
  const int parts[] = {std::clamp(date.year, 0, 9999), std::clamp(date.month, 0, 99),
                       std::clamp(date.day, 0, 99)};
  const int widths[] = {4, 2, 2};
  std::size_t at = 0;
  for (int part = 0; part < 3; ++part) {
    int value = parts[part];
    for (int i = widths[part] - 1; i >= 0; --i) {
      digits[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
    at += static_cast<std::size_t>(widths[part]);
  }
  return digits;
}

}  // namespace

std::array<char, sauceRecordSize> sauceRecord(const SauceFields& fields) {
  std::array<char, sauceRecordSize> record{};
  RecordBuilder build(record);
  build.characters("SAUCE", 5);
  build.characters("00", 2);
  build.characters(fields.title, sauceTitleSize);
  build.characters("", 20);  // author
  build.characters("", 20);  // group
  const std::array<char, 8> date = dateField(fields.date);
  build.characters(std::string_view(date.data(), date.size()), 8);
  build.integer(fields.fileSize, 4);
  build.integer(characterData, 1);
  build.integer(ansiFile, 1);
  build.integer(sauceColumns, 2);  // TInfo1: the width
  build.integer(fields.lines, 2);  // TInfo2: the lines
  build.integer(0, 2);             // TInfo3
  build.integer(0, 2);             // TInfo4
  build.integer(0, 1);             // no comment block
  build.integer(0, 1);             // TFlags: no preference
  build.characters(sauceFont, 22, '\0');
  return record;
}

}  // namespace quorvex
