// The instrument's input ranges as our recordings name them, and the 8-bit
// quantiser: code 0 is the top of the range, 255 its bottom, so a rising
// voltage gives falling codes.
//
// Codes 0..2 keep the bounds that old recordings imply for them (0..3.2 V,
// 0..15 V, 0..150 V); the symmetric ranges the scopes need for pickups and
// clamps follow.
#pragma once
#include <cstdint>

namespace sim {

struct InputRange {
  uint8_t code;
  int32_t bottomHundredths;  // volts x 100 at code 255
  int32_t topHundredths;     // volts x 100 at code 0
};

namespace ranges {
constexpr InputRange k0to3V2{0, 0, 320};
constexpr InputRange k0to15V{1, 0, 1500};
constexpr InputRange k0to150V{2, 0, 15000};
constexpr InputRange kPlusMinus1V5{3, -150, 150};
constexpr InputRange kPlusMinus5V{4, -500, 500};
constexpr InputRange kPlusMinus15V{5, -1500, 1500};
}  // namespace ranges

// Nearest code (ties to the even code), clamped to 0..255: a signal beyond
// the range sits at its edge, as the instrument clips it.
uint8_t codeOfVolts(const InputRange& range, double volts);
double voltsOfCode(const InputRange& range, int code);
// Volts per code step.
double voltsPerCode(const InputRange& range);

}  // namespace sim
