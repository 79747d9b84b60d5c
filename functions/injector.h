// The injector pulse width (TChFunctionInjector), in milliseconds: every
// pulse above Level on the source channel, or on all injector channels
// merged in time order, found by the crossing search in pulse mode. Each
// width is held from the previous pulse's start to its own start; a pulse
// that begins less than a millisecond after the previous one ended (the
// closing spike's ringing) is not drawn.
#pragma once
#include <vector>

#include "functions/chfunction.h"
#include "functions/scangeometry.h"

class TChFunctionInjector : public TChFunction {
 public:
  explicit TChFunctionInjector(ChannelFunctions& view);
  uint8_t Level = 243;
  uint8_t AllChannels = 0;
  bool searchFailed = false;
  // (start frame, width in 10 us) per pulse, rebuilt by every BeginDraw.
  std::vector<int32_t> pulses;

  void SetParamText(TChFuncParam* param, const std::string& text) override;
  void GetParamText(TChFuncParam* param, std::string& text) override;
  void BeginDraw(const TRect& rect, uint32_t firstSample, FunctionCanvas* canvas, uint32_t further) override;
  void AttachLevelButton(LevelButton* button) override;
  void DrawScreen() override;

 private:
  void findPulses(uint32_t end);
  FunctionPoints points_;
};
