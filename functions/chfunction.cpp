/*
 * Holds the behaviour every channel function shares: parsing parameter text, the do-nothing
 * defaults for the pass's hooks, output units, the parameter list, finding the source channel, and
 * the level-button and meter handshake. Each function keeps a pointer to its ChannelFunctions
 * view, and through it reaches the model and turns meter mode on or off. The destructor takes back
 * the button's handler and stops the meter, because both hold lambdas that capture this.
 */
#include "functions/chfunction.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "functions/channelfunctions.h"
#include "view/oscmodel.h"

ParamTextError::ParamTextError(const std::string& text)
    : std::invalid_argument("«" + text + "» - недопустимое целое значение") {}

// Trims spaces and tabs at both ends, then requires strtoll to read the whole rest in base 10
// within int32 range: " 42 " gives 42, while "", "4x", "+" and "3000000000" throw ParamTextError.
int32_t paramInteger(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  const size_t last = text.find_last_not_of(" \t");
  if (first == std::string::npos) throw ParamTextError(text);
  const std::string digits = text.substr(first, last - first + 1);
  char* end = nullptr;
  // errno is cleared so that an ERANGE value can only come from this call.
  errno = 0;
  const long long value = std::strtoll(digits.c_str(), &end, 10);
  const bool whole = end && *end == '\0' && end != digits.c_str();
  const bool signOnly = digits == "+" || digits == "-";
  if (!whole || signOnly || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) throw ParamTextError(text);
  return int32_t(value);
}

TChFunction::TChFunction(ChannelFunctions& view) : View(&view) {}

TChFunction::~TChFunction() {
  // The handler is cleared only while this function still owns the button; a button handed to
  // another function keeps that function's handler.
  if (levelButton_ && levelButton_->owner == this) {
    levelButton_->OnClick = nullptr;
    levelButton_->owner = nullptr;
  }
  View->stopMeter(this);
}

void TChFunction::setPlacement(uint8_t placement, int32_t source) {
  Info.Placements = placement;
  // Channels[0] is the source slot, and it is created when the entry brought no channels.
  if (Info.Channels.empty()) Info.Channels.push_back(0);
  Info.Channels[0] = source;
}

void TChFunction::SetParamText(TChFuncParam*, const std::string&) {}
void TChFunction::GetParamText(TChFuncParam*, std::string&) {}

void TChFunction::BeginDraw(const TRect& rect, uint32_t firstSample, FunctionCanvas* canvas, uint32_t further) {
  DrawRect = rect;
  FirstSample = firstSample;
  Canvas = canvas;
  LastSample = further;
}

void TChFunction::AttachLevelButton(LevelButton*) {}

void TChFunction::forgetLevelButton(const LevelButton* button) {
  if (levelButton_ == button) levelButton_ = nullptr;
}

bool TChFunction::StepSample(uint8_t, int32_t&, uint8_t&, uint8_t, long double) { return false; }

void TChFunction::DrawScreen() {}

double TChFunction::valueOfColumn(int32_t stored) const {
  // A Factor of 0 is treated as 1; stored 250 with Factor 10 reads 25.
  return OutUnits.Factor != 0 ? double(stored) / OutUnits.Factor : double(stored);
}

// The returned pointer stays valid while the function lives, even when ParamList grows, because
// the vector moves only the owning unique_ptr.
TChFuncParam* TChFunction::addParam(const std::string& name, uint8_t tag) {
  auto param = std::make_unique<TChFuncParam>();
  param->Tag = tag;
  ParamList.push_back({name, std::move(param)});
  return ParamList.back().param.get();
}

void TChFunction::setOutUnits(const char* units, const char* scaleText, const char* valueFormat, int32_t factor,
                              double lowValue, double highValue) {
  OutUnits.Units = units;
  OutUnits.ScaleText = scaleText;
  OutUnits.ValueFormat = valueFormat;
  OutUnits.Factor = factor;
  OutUnits.LowValue = lowValue;
  OutUnits.HighValue = highValue;
}

// The index follows the order of the addParam calls: the first parameter added is 0.
int TChFunction::paramIndex(const TChFuncParam* param) const {
  for (size_t i = 0; i < ParamList.size(); ++i)
    if (ParamList[i].param.get() == param) return int(i);
  return -1;
}

OscModel& TChFunction::Model() const { return View->model; }

// Matches the source id against the channel at each position; gives −1 when no channel carries
// that id.
int TChFunction::sourcePosition() const {
  const OscModel& model = Model();
  for (int i = 0; i < model.channelCount(); ++i)
    if (model.Channels[size_t(i)].rec->Id == Source()) return i;
  return -1;
}

// A source that is gone falls back to the colour of position 0.
TColor TChFunction::sourceColor() const { return Model().positionColor(std::max(0, sourcePosition())); }

// --- The level button ---

void TChFunction::useLevelButton(LevelButton* button, uint8_t* level) {
  // A null button clears both pointers and installs no handler.
  levelButton_ = button;
  level_ = level;
  if (!button) return;
  button->OnClick = [this] { levelButtonClick(); };
  button->owner = this;
}

void TChFunction::levelButtonClick() {
  // The reading's channel position and value are ignored; only the mode and the raw level reach
  // levelReading.
  View->startMeter(this, [this](uint8_t mode, int32_t, uint8_t val, double) { levelReading(mode, val); });
}

// While the pointer moves with the button held the level follows it and the
// trace is computed again; the release ends the picking.
void TChFunction::levelReading(uint8_t mode, uint8_t val) {
  // A nonzero mode means the button is still held; the channel is recomputed only when the level
  // actually changes.
  if (mode != 0) {
    if (level_ && *level_ != val) {
      *level_ = val;
      View->redrawSelectedChannel();
    }
    return;
  }
  if (levelButton_) levelButton_->SetDown(false);
  View->stopMeter(this);
  Model().redraw();
}
