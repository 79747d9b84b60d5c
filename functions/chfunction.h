// A channel function derives a trace from recorded channels: a frequency, a
// duty cycle, an engine speed, an injector pulse width, an ignition advance,
// a sum or a product. It is attached to a view (ChannelFunctions) and
// recomputed on every pass from the samples shown; nothing is cached.
//
// TChFunction is the base of every function: its output units, the state of
// the current pass (DrawRect, FirstSample, LastSample, Canvas) and its
// parameters. The pass calls BeginDraw on every function channel, then
// StepSample for every frame of a per-sample function, or DrawScreen once
// at the end for a whole-screen one.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "recording/channels.h"
#include "view/functioncanvas.h"

class ChannelFunctions;
class OscModel;
class TChFunction;

// The main window's level button as a function sees it: a button with a
// down state whose click handler a function with a threshold takes over.
class LevelButton {
 public:
  virtual ~LevelButton() = default;
  virtual void SetDown(bool down) = 0;
  std::function<void()> OnClick;
  const void* owner = nullptr;  // the function whose handler OnClick is
};

// Meter mode's readings (mode, channel position, raw level, its value).
using MeterCallback = std::function<void(uint8_t mode, int32_t channle, uint8_t val, double vale)>;

// One parameter: edited as DataKind in the window's grid (always the
// integer editor); Tag is a small number nothing reads.
constexpr uint8_t kParamInteger = 3;  // dkint
struct TChFuncParam {
  uint8_t DataKind = kParamInteger;
  uint8_t Tag = 5;
};

struct ParamLine {
  std::string name;  // shown in the window (UTF-8)
  std::unique_ptr<TChFuncParam> param;
};
using TParamList = std::vector<ParamLine>;

// A parameter text that is not an integer; the parameter keeps its value.
class ParamTextError : public std::invalid_argument {
 public:
  explicit ParamTextError(const std::string& text);
};
// The integer a parameter text holds (blanks around it allowed).
int32_t paramInteger(const std::string& text);

// Kind: how the pass calls the function.
constexpr uint8_t kPerSample = 0;    // StepSample for every sample
constexpr uint8_t kWholeScreen = 2;  // DrawScreen once per pass
// Placement bits of a list entry; after attaching, the chosen one.
constexpr uint8_t kOnNewChannel = 1;
constexpr uint8_t kOnSourceChannel = 2;

using TChFunctionClass = std::unique_ptr<TChFunction> (*)(ChannelFunctions& view);

// One entry of the function list.
struct TChFunctionData {
  std::string Name;  // UTF-8; also the name of a new output channel
  uint8_t Kind = kWholeScreen;
  uint8_t Placements = kOnNewChannel | kOnSourceChannel;
  // [0]: the source channel's id once attached; [1..InputCount]: the type
  // codes required of the inputs, 0 = any.
  std::vector<int32_t> Channels;
  uint8_t InputCount = 1;
  TChFunctionClass FuncClass = nullptr;  // none: a plain TChFunction
  int32_t inputType(int k) const { return k < int(Channels.size()) ? Channels[size_t(k)] : 0; }
};

class TChFunction {
 public:
  explicit TChFunction(ChannelFunctions& view);
  virtual ~TChFunction();
  TChFunction(const TChFunction&) = delete;
  TChFunction& operator=(const TChFunction&) = delete;

  TChFunctionData Info;
  TUnitsRecord OutUnits;
  int32_t OutValue = 0;          // last output of a per-sample function
  long double working = 0;       // a per-sample function's running value
  TChannelRecord* OutChannel = nullptr;
  TRect DrawRect;                // the output's band in the current pass
  FunctionCanvas* Canvas = nullptr;
  uint32_t FirstSample = 0;
  uint32_t LastSample = 0;
  ChannelFunctions* View;

  uint8_t Placement() const { return Info.Placements; }
  int32_t Source() const { return Info.Channels.empty() ? -1 : Info.Channels[0]; }
  void setPlacement(uint8_t placement, int32_t source);

  // --- The operations every function has ---
  // Throws ParamTextError for a text that is not an integer.
  virtual void SetParamText(TChFuncParam* param, const std::string& text);
  // Leaves the text as it is when the function shows nothing for it.
  virtual void GetParamText(TChFuncParam* param, std::string& text);
  const TParamList& Params() const { return ParamList; }
  virtual void BeginDraw(const TRect& rect, uint32_t firstSample, FunctionCanvas* canvas, uint32_t further);
  // Functions with a threshold take the button over; the others leave it
  // without a handler (ChannelFunctions::HandLevelButton).
  virtual void AttachLevelButton(LevelButton* button);
  // The button is going away before the function.
  void forgetLevelButton(const LevelButton* button);
  virtual bool StepSample(uint8_t phase, int32_t& height, uint8_t& flag, uint8_t sample, long double time);
  virtual void DrawScreen();

  // --- What the view asks beyond those ---
  // The value a stored value column stands for, in the output's units (what
  // the pointer readout shows).
  virtual double valueOfColumn(int32_t stored) const;
  // The value at the bottom of the output's band (its top is ScaleText).
  virtual double scaleBottom() const { return OutUnits.LowValue; }
  // A function that reads the per-column tables the pass left (A+B, A*B)
  // must find them as the pass left them; the others get their output's
  // columns cleared before they draw.
  virtual bool readsDrawnColumns() const { return false; }

 protected:
  TChFuncParam* addParam(const std::string& name, uint8_t tag = 5);
  void setOutUnits(const char* units, const char* scaleText, const char* valueFormat, int32_t factor, double lowValue,
                   double highValue);
  int paramIndex(const TChFuncParam* param) const;  // -1 when not ours
  OscModel& Model() const;
  // The source channel's position in the channel list, -1 when it is gone.
  int sourcePosition() const;
  // The colour a function draws in: the default colour of the source
  // channel's position.
  TColor sourceColor() const;

  // The level button, for the functions that compare with a threshold:
  // a click turns meter mode on, the meter's readings set *level, the
  // button's release ends it.
  void useLevelButton(LevelButton* button, uint8_t* level);

  TParamList ParamList;

 private:
  void levelButtonClick();
  void levelReading(uint8_t mode, uint8_t val);
  LevelButton* levelButton_ = nullptr;
  uint8_t* level_ = nullptr;
};
