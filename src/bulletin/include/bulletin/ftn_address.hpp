// A FidoNet address, zone:net/node or zone:net/node.point, as the echo
// packet's header and its message lines carry it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvex {

// Every part must fit the packet's 16-bit fields, and a point's header
// carries the net 65535 in place of its net, so no part may exceed 32767.
inline constexpr int largestAddressPart = 32767;

struct FtnAddress {
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
  std::uint16_t point = 0;  // 0 for a node
  friend bool operator==(const FtnAddress&, const FtnAddress&) = default;
};

// Reads the address written in the string, or returns none: decimal digits
// only, the zone 1 or more, every part at most largestAddressPart, ".0"
// allowed for a node.
std::optional<FtnAddress> readFtnAddress(std::string_view written);

// "Z:N/F", with ".P" for a point.
std::string ftnAddressText(const FtnAddress& address);

// "N/F": the net and node of a node, or of a point's boss node.
std::string netNodeText(const FtnAddress& address);

}  // namespace quorvex
