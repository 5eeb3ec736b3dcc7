// FidoNet addresses read and written: nodes and points, the limits of each
// part, and the strings that are not addresses.
#include "bulletin/ftn_address.hpp"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

// A point of 0 reads the same as no point, 32767 is the largest value of a part, and leading zeros
// are dropped, so "3:00012/034" is net 12, node 34. Writing is checked with and without a point;
// the net and node text leaves the point out.
TEST(FtnAddress, ReadsNodesAndPoints) {
  const std::pair<std::string, FtnAddress> cases[] = {
      {"2:5020/1042", {2, 5020, 1042, 0}},
      {"1:0/0", {1, 0, 0, 0}},
      {"2:5020/1042.7", {2, 5020, 1042, 7}},
      {"2:5020/1042.0", {2, 5020, 1042, 0}},
      {"32767:32767/32767.32767", {32767, 32767, 32767, 32767}},
      {"3:00012/034", {3, 12, 34, 0}},
  };
  for (const auto& [written, address] : cases) {
    EXPECT_EQ(readFtnAddress(written), address) << written;
  }
  EXPECT_EQ(ftnAddressText({2, 5020, 1042, 0}), "2:5020/1042");
  EXPECT_EQ(ftnAddressText({2, 5020, 1042, 7}), "2:5020/1042.7");
  EXPECT_EQ(netNodeText({2, 5020, 1042, 7}), "5020/1042");
}

// The cases cover missing and empty parts, zone 0, a second dot, each of the four parts one above
// the limit, and characters that are no digits, such as blanks, signs and a domain after the
// address. The eleven-digit zone is refused for its length before it is converted, so it cannot
// overflow.
TEST(FtnAddress, RefusesWhatIsNoAddress) {
  for (const char* written : {"",
                              "2",
                              "2:5020",
                              "2:5020/",
                              ":5020/1",
                              "2:/1",
                              "0:5020/1",
                              "2:5020/1.",
                              "2:5020/.1",
                              "2:5020/1.2.3",
                              "32768:1/1",
                              "1:32768/1",
                              "1:1/32768",
                              "1:1/1.32768",
                              "1:1/65535",
                              "99999999999:1/1",
                              "2:5020/1042@fidonet",
                              " 2:5020/1",
                              "2:5020/1 ",
                              "+2:5020/1",
                              "2:-1/1",
                              "2.5020/1",
                              "a:b/c"}) {
    EXPECT_EQ(readFtnAddress(written), std::nullopt) << written;
  }
}

}  // namespace
}  // namespace quorvex
