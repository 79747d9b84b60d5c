// Crankshaft speed in revolutions per minute (TChFunctionRPMCrankShaft),
// from a sensor that crosses its level once per crank degree. The only
// per-sample function: the pass hands it every sample of its channel with
// the sample's time, and it answers with a point after every N crossings.
// N grows with the time per screen, so a long screen is not drawn point by
// point; after 70 ms without a crossing the speed drops to 0.
#pragma once
#include "functions/chfunction.h"

class TChFunctionRPMCrankShaft : public TChFunction {
 public:
  explicit TChFunctionRPMCrankShaft(ChannelFunctions& view);
  uint8_t Level = 210;
  bool StepSample(uint8_t phase, int32_t& height, uint8_t& flag, uint8_t sample, long double time) override;

  // Crossings averaged into one reading for a time per screen.
  static int crossingsPerReading(int32_t screenLengthMS);

 private:
  int counter_ = 0;  // wide enough for the N of long screens (above 255)
  uint8_t previous_ = 0;
  long double startTime_ = 0;  // microseconds
};
