// The functions that read a pulse train sample by sample: its frequency
// (TChFunctionFreq), the engine speed from ignition pulses (a frequency
// times 120, TChFunctionRPMfromIGN) and its duty cycle (TChFunctionDUTY).
//
// All three scan the source channel's raw samples for crossings of Level.
// A crossing is a sample strictly on the other side of the level than the
// sample at the previous crossing (samples on the level never cross), and
// the time between two crossings is a half period. Two half periods make a
// period; a half period longer than MaxInterval is a gap, shown as a steady
// level. The scan starts at the crossing before the screen, so a period
// that began before it is measured whole, and runs past the screen's end by
// one MaxInterval, so the last period is measured too:
//
//        look-back            screen            extension
//   |<- MaxInterval ->|<------------------>|<- MaxInterval ->|
//          ^ the crossing before the screen starts the scan
#pragma once
#include "functions/chfunction.h"
#include "functions/scangeometry.h"

// The scan and the plotting the three share; what a period means is theirs.
class PulseTrainFunction : public TChFunction {
 public:
  explicit PulseTrainFunction(ChannelFunctions& view) : TChFunction(view) {}
  uint8_t Level = 200;        // raw code
  int32_t MaxInterval = 500;  // the longest half period, in 10 us
  void AttachLevelButton(LevelButton* button) override;
  void DrawScreen() override;

 protected:
  // The value of a period: `interval` was just measured, `previous` before
  // it; low: `interval` was spent at or below the level.
  virtual double periodValue(int32_t interval, int32_t previous, bool low) const = 0;
  // The y of a value; false when it is not plotted.
  virtual bool yOf(double value, const ScanGeometry& g, int32_t& y) const = 0;
  // What the value column holds for a value.
  virtual int32_t storedOf(double value) const = 0;
  // The look-back in samples for MaxInterval.
  virtual int64_t lookBackSamples(int32_t freq) const = 0;
  // MaxInterval from a frequency parameter in hertz (N > 0): freq x 10 div N,
  // at least 1 so that the shown value can be computed back.
  void setMinFrequency(int32_t hertz);
  int32_t minFrequency() const;

 private:
  struct plotState;
  void plot(double value, int32_t x, const ScanGeometry& g, plotState& state);
  FunctionPoints points_;
};

class TChFunctionFreq : public PulseTrainFunction {
 public:
  explicit TChFunctionFreq(ChannelFunctions& view);
  double Multiplier = 1;  // applied to the value written into the value column
  void SetParamText(TChFuncParam* param, const std::string& text) override;
  void GetParamText(TChFuncParam* param, std::string& text) override;

 protected:
  double periodValue(int32_t interval, int32_t previous, bool low) const override;
  bool yOf(double value, const ScanGeometry& g, int32_t& y) const override;
  int32_t storedOf(double value) const override;
  int64_t lookBackSamples(int32_t freq) const override;
};

// Engine speed in revolutions per minute from the ignition pulses: the
// frequency of the train times 120. HighValue stays in hertz.
class TChFunctionRPMfromIGN : public TChFunctionFreq {
 public:
  explicit TChFunctionRPMfromIGN(ChannelFunctions& view);
  void SetParamText(TChFuncParam* param, const std::string& text) override;
  void GetParamText(TChFuncParam* param, std::string& text) override;
};

class TChFunctionDUTY : public PulseTrainFunction {
 public:
  explicit TChFunctionDUTY(ChannelFunctions& view);
  void SetParamText(TChFuncParam* param, const std::string& text) override;
  void GetParamText(TChFuncParam* param, std::string& text) override;

 protected:
  double periodValue(int32_t interval, int32_t previous, bool low) const override;
  bool yOf(double value, const ScanGeometry& g, int32_t& y) const override;
  int32_t storedOf(double value) const override;
  int64_t lookBackSamples(int32_t freq) const override;
};

// The text of a scale parameter: what was typed, its first 5 characters.
std::string scaleTextOf(const std::string& text);
