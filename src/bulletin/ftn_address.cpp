// FidoNet addresses, read from strings and written as strings.
#include "bulletin/ftn_address.hpp"

#include <charconv>

namespace quorvex {
namespace {

// Reads one part: digits up to the separator (or the end), in range. On
// success the part and its separator are taken off rest.
std::optional<std::uint16_t> readPart(std::string_view& rest, char separator) {
  // A separator of 0 means that the part runs to the end of the string, which is how the last part
  // is read.
  const std::size_t end = separator == 0 ? rest.size() : rest.find(separator);
  if (end == std::string_view::npos || end == 0) return std::nullopt;
  const std::string_view digits = rest.substr(0, end);
  // At most five digits reach the conversion, so the value is 99999 at the most and fits an int;
  // that is why the result of from_chars needs no check. Leading zeros count towards the five.
  if (digits.find_first_not_of("0123456789") != std::string_view::npos || digits.size() > 5) {
    return std::nullopt;
  }
  int value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (value > largestAddressPart) return std::nullopt;
  rest.remove_prefix(separator == 0 ? end : end + 1);
  return static_cast<std::uint16_t>(value);
}

}  // namespace

// Takes the parts off the front in their written order, so each readPart starts where the one
// before it stopped. Zone 0 is refused, while net, node and point may be 0.
std::optional<FtnAddress> readFtnAddress(std::string_view written) {
  std::string_view rest = written;
  const std::optional<std::uint16_t> zone = readPart(rest, ':');
  const std::optional<std::uint16_t> net = readPart(rest, '/');
  if (!zone || !net || *zone == 0) return std::nullopt;
  // Whether a point follows decides how the node ends, at the dot or at the end of the string. A
  // dot with nothing after it fails, because an empty part is refused.
  const bool point = rest.find('.') != std::string_view::npos;
  const std::optional<std::uint16_t> node = readPart(rest, point ? '.' : 0);
  if (!node) return std::nullopt;
  FtnAddress address{*zone, *net, *node, 0};
  if (point) {
    const std::optional<std::uint16_t> pointNumber = readPart(rest, 0);
    if (!pointNumber) return std::nullopt;
    address.point = *pointNumber;
  }
  if (!rest.empty()) return std::nullopt;
  return address;
}

std::string ftnAddressText(const FtnAddress& address) {
  std::string written = std::to_string(address.zone) + ":" + netNodeText(address);
  // Point 0 is the node itself, so "2:5020/1042.0" is read and then written back as "2:5020/1042".
  if (address.point != 0) written += "." + std::to_string(address.point);
  return written;
}

std::string netNodeText(const FtnAddress& address) {
  return std::to_string(address.net) + "/" + std::to_string(address.node);
}

}  // namespace quorvex
