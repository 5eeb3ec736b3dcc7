// The console's rules instantiated on the program's string model of the
// screen.
#include "screen_output_rules.hpp"

namespace quorvex {

template <>
ScreenState ScreenOutputOn<TextScreen>::screen() const {
  return screen_.cells();
}

template class ScreenOutputOn<TextScreen>;

}  // namespace quorvex
