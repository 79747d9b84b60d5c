#include "functions/crankshaft.h"

#include "functions/channelfunctions.h"
#include "functions/scangeometry.h"
#include "view/oscmodel.h"

namespace {

// A reading is held this long without a crossing, then the speed is 0.
constexpr long double kPauseMicroseconds = 70000;

}  // namespace

TChFunctionRPMCrankShaft::TChFunctionRPMCrankShaft(ChannelFunctions& view) : TChFunction(view) {
  setOutUnits("rpm", "6000", "0", 1, 0, 6000);
}

int TChFunctionRPMCrankShaft::crossingsPerReading(int32_t screenLengthMS) {
  const int n = screenLengthMS >= 2000 ? screenLengthMS / 100 : screenLengthMS / 80;
  return n > 0 ? n : 1;
}

bool TChFunctionRPMCrankShaft::StepSample(uint8_t phase, int32_t& height, uint8_t& flag, uint8_t s,
                                          long double t) {
  const int n = crossingsPerReading(Model().ScreenLengthMS);
  if (phase == 0) {
    working = 0;
    OutValue = 0;
    counter_ = 0;
    height = 0;
    previous_ = s;
    startTime_ = t;
    return true;
  }
  flag = 0;
  const bool crossing = s != previous_ && ((Level < previous_ && s < Level) || (previous_ < Level && Level < s));
  if (crossing && counter_ < n - 1) {
    ++counter_;
    previous_ = s;
    return false;
  }
  if (crossing) {
    // n crossings, one crank degree each, in t - start microseconds:
    // 0.00036 / n x (t - start) is the time of one turn in minutes / 60.
    const long double g = 0.00036L / n * (t - startTime_);
    working = (g == 0 || g >= 1) ? 0 : 60 / g;
    startTime_ = t;
    OutValue = roundEven(working);
    height = OutUnits.HighValue != 0
                 ? roundEven(double(DrawRect.Bottom - DrawRect.Top) / OutUnits.HighValue * double(working))
                 : 0;
    counter_ = 0;
    previous_ = s;
    return true;
  }
  previous_ = s;
  if (t - startTime_ > kPauseMicroseconds) {
    working = 0;
    OutValue = 0;
    counter_ = 0;
    height = 0;
    return true;
  }
  return false;
}
