#include "functions/channelfunctions.h"

#include <algorithm>
#include <cmath>

#include "view/drawpass.h"
#include "view/oscmodel.h"

ChannelFunctions::ChannelFunctions(OscModel& m) : model(m) {
  dropConnection_ = model.onDropChannels.connect([this] { dropAll(); });
}

// The pass outlives its functions: its hooks must not call them any more.
ChannelFunctions::~ChannelFunctions() {
  model.onDropChannels.disconnect(dropConnection_);
  dropAll();
  if (pass_) pass_->hooks = DrawPassHooks{};
}

// The channels are going: their functions go with them, without touching
// the records.
void ChannelFunctions::dropAll() {
  for (auto& line : model.Channels) {
    line.rec->Func = nullptr;
    line.rec->FuncState = 0;
    line.rec->UnitsRec = line.rec->ownUnits.get();
  }
  functions_.clear();
  if (pass_) pass_->forget();
}

TChFunction* ChannelFunctions::functionAt(int position) const {
  const TChannelRecord* ch = model.channelAt(position);
  return ch ? ch->Func : nullptr;
}

// --- The pass's calls ---

void ChannelFunctions::connect(DrawPass& pass) {
  pass_ = &pass;
  pass.hooks.beginDraw = [this](int position, const TRect& band, int64_t screenStart, bool restart) {
    TChFunction* f = functionAt(position);
    if (!f) return;
    const int64_t screen = std::llround((long double)model.ScreenLengthMS / 1000 * model.freq());
    f->BeginDraw(band, uint32_t(screenStart), Canvas, uint32_t(screenStart + screen));
    // A per-sample function writes the columns up to its last point; the
    // rest of a new pass must not show an older one's.
    if (restart && f->Info.Kind == kPerSample) clearColumns(*model.Channels[size_t(position)].rec, band.Bottom);
  };
  pass.hooks.sample = [this](int position, uint8_t phase, uint8_t raw, long double microseconds) {
    DrawPassHooks::SampleAnswer answer;
    TChFunction* f = functionAt(position);
    if (!f) return answer;
    uint8_t flag = 0;
    answer.result = f->StepSample(phase, answer.height, flag, raw, microseconds) ? 1 : 0;
    answer.value = f->OutValue;
    answer.step = flag != 0;
    return answer;
  };
  pass.hooks.wholeScreen = [this](int position) {
    TChFunction* f = functionAt(position);
    if (!f) return;
    if (!f->readsDrawnColumns() && f->OutChannel) clearColumns(*f->OutChannel, f->DrawRect.Bottom);
    f->DrawScreen();
  };
  pass.hooks.valueOfColumn = [this](int position, int32_t stored) {
    const TChFunction* f = functionAt(position);
    return f ? f->valueOfColumn(stored) : double(stored);
  };
  pass.hooks.scaleBottom = [this](int position) {
    const TChFunction* f = functionAt(position);
    return f ? f->scaleBottom() : 0.0;
  };
}

// Value 0 on the base line: what a column shows where a function has
// nothing to say.
void ChannelFunctions::clearColumns(TChannelRecord& channel, int32_t baseY) const {
  channel.ColMax.fill(0);
  channel.ColMin.fill(0);
  channel.ColY.fill(int16_t(baseY));
}

// --- Attaching and detaching ---

TChFunction* ChannelFunctions::findFunction(int id) const { return model.functionOf(id); }

int ChannelFunctions::nextFunctionChannelId() const {
  int largest = 8;
  for (const auto& line : model.Channels) largest = std::max(largest, line.rec->Id);
  return largest + 1;
}

void ChannelFunctions::setFunctionOnChannel(int id, TChFunction* function) {
  TChannelRecord* ch = model.channelById(id);
  if (!ch) return;
  if (function) {
    ch->UnitsRec = &function->OutUnits;
    ch->FuncState = function->Info.Kind == kPerSample ? 1 : 2;
  } else {
    // The channel shows its own units again.
    if (ch->Func && ch->UnitsRec == &ch->Func->OutUnits) ch->UnitsRec = ch->ownUnits.get();
    ch->FuncState = 0;
  }
  ch->Func = function;
  if (function) function->OutChannel = ch;
}

TChFunction* ChannelFunctions::attach(std::unique_ptr<TChFunction> function) {
  TChFunction* f = function.get();
  const bool onSource = f->Placement() == kOnSourceChannel && f->Source() >= 0;
  // A function for a channel that is not there (it went with the function
  // it carried) is dropped.
  if (onSource && !model.channelById(f->Source())) return nullptr;
  functions_.push_back(std::move(function));
  // The pass keeps per-channel state for a scroll to continue; a function
  // changes what the channels are.
  if (pass_) pass_->forget();
  if (onSource) {
    setFunctionOnChannel(f->Source(), f);
    model.redraw();
    return f;
  }
  const int id = nextFunctionChannelId();
  TChannelRecord& ch = model.addComputedChannel(id, f->Info.Name);
  ch.UnitsRec = &f->OutUnits;
  ch.FuncState = f->Info.Kind == kPerSample ? 1 : 2;
  ch.Func = f;
  f->OutChannel = &ch;
  model.redraw();
  return f;
}

void ChannelFunctions::detach(TChFunction* function) {
  auto it = std::find_if(functions_.begin(), functions_.end(),
                         [function](const auto& owned) { return owned.get() == function; });
  if (it == functions_.end()) return;
  std::unique_ptr<TChFunction> owned = std::move(*it);
  functions_.erase(it);
  if (pass_) pass_->forget();
  if (function->Placement() == kOnSourceChannel && function->Source() >= 0) {
    setFunctionOnChannel(function->Source(), nullptr);
  } else if (function->OutChannel) {
    const int id = function->OutChannel->Id;
    for (int i = 0; i < model.channelCount(); ++i)
      if (model.Channels[size_t(i)].rec->Id == id) {
        model.deleteChannel(i);
        break;
      }
    model.SelectedId = model.channelCount() > 0 ? model.Channels[0].rec->Id : -1;
  }
  owned.reset();
  model.redraw();
}

void ChannelFunctions::redrawSelectedChannel() {
  model.rebuildChannel = model.SelectedId;
  model.redraw();
}

void ChannelFunctions::handLevelButton(LevelButton& button, int id) {
  button.OnClick = nullptr;
  button.owner = nullptr;
  if (TChFunction* f = findFunction(id)) f->AttachLevelButton(&button);
}

void ChannelFunctions::forgetLevelButton(const LevelButton* button) {
  for (const auto& f : functions_) f->forgetLevelButton(button);
}

// --- Meter mode for the level button ---

void ChannelFunctions::startMeter(const TChFunction* owner, MeterCallback callback) {
  meterOwner_ = owner;
  if (setMetercallback)
    setMetercallback(std::move(callback));
  else
    headlessMetercallback = std::move(callback);
  if (setMetermode) setMetermode(true);
}

void ChannelFunctions::stopMeter(const TChFunction* owner) {
  if (!owner || owner != meterOwner_) return;
  meterOwner_ = nullptr;
  if (setMetercallback) setMetercallback(nullptr);
  // The callback may be the one running now: it is let go of later.
  retiredCallback_ = std::move(headlessMetercallback);
  headlessMetercallback = nullptr;
  if (setMetermode) setMetermode(false);
}
