// Reading a number from the start of a text.
#include "text/text_ops.hpp"

namespace quorvex {

double numberFromText(std::string_view t, const Where& where) {
  (void)t;
  (void)where;
  return 0;  // placeholder until the reader lands
}

}  // namespace quorvex
