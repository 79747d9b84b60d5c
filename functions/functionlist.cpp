/*
 * Builds the fixed list of offered functions and the steps the window takes with it. It filters
 * entries by the selected channel, chooses the placement, creates and attaches a function, and
 * reads its parameters into rows. Each entry holds a factory for its concrete function.
 * applyFunction copies the whole entry into the new function's Info and then lets setPlacement
 * fill Channels[0], so the layout entry builds (source slot first, then input types) has to stay
 * as it is.
 */
#include "functions/functionlist.h"

#include "functions/channelfunctions.h"
#include "functions/channelmath.h"
#include "functions/crankshaft.h"
#include "functions/injector.h"
#include "functions/pulsetrain.h"
#include "functions/suzukitiming.h"
#include "view/oscmodel.h"

namespace {

template <typename F>
std::unique_ptr<TChFunction> make(ChannelFunctions& view) {
  return std::make_unique<F>(view);
}

// Slot 0 of Channels is kept for the source id and the input types follow it: {kTypeCrankshaft}
// yields Channels {0, kTypeCrankshaft} and InputCount 1.
TChFunctionData entry(const char* name, TChFunctionClass make, uint8_t kind, uint8_t placements,
                      std::vector<int32_t> inputTypes) {
  TChFunctionData d;
  d.Name = name;
  d.FuncClass = make;
  d.Kind = kind;
  d.Placements = placements;
  d.InputCount = uint8_t(inputTypes.size());
  d.Channels.push_back(0);
  d.Channels.insert(d.Channels.end(), inputTypes.begin(), inputTypes.end());
  return d;
}

constexpr uint8_t kBoth = kOnNewChannel | kOnSourceChannel;

// Only ids 1 through channelCount are scanned, so a channel whose id is above the count is never
// checked.
bool hasInputOfType(const OscModel& model, int32_t type) {
  for (int id = 1; id <= model.channelCount(); ++id)
    if (const TChannelRecord* ch = model.channelById(id); ch && ch->TypeCode == type) return true;
  return false;
}

}  // namespace

// An entry with a null factory gets a plain TChFunction when applied.
TFunctionList makeFunctionList() {
  return {
      entry("А+В", make<TChFunctionAplusB>, kWholeScreen, kBoth, {kTypeAny}),
      entry("А*В", make<TChFunctionAmulB>, kWholeScreen, kBoth, {kTypeAny}),
      entry("DUTY%", make<TChFunctionDUTY>, kWholeScreen, kBoth, {kTypeAny}),
      entry("Измерение Частоты", make<TChFunctionFreq>, kWholeScreen, kBoth, {kTypeAny}),
      entry("Обороты двигателя (от катушки зажигания)", make<TChFunctionRPMfromIGN>, kWholeScreen, kBoth, {kTypeAny}),
      entry("Длительность импульса форсунки", make<TChFunctionInjector>, kWholeScreen, kBoth, {kTypeInjector}),
      entry("Угол опережения зажигания (SUZUKI V6) ", make<TChFunctionSUZUKITiming>, kWholeScreen, kOnNewChannel,
            {kTypeIgnitionTrigger, kTypeCrankshaft, kTypeReference}),
      // The cylinder power balance has no computation of its own: its
      // channel stays empty.
      entry("Распределение мощности по цилиндрам", nullptr, kWholeScreen, kOnNewChannel,
            {kTypeIgnitionTrigger, kTypeIgnitionPrimary}),
      entry("Частота вращения кол-вала", make<TChFunctionRPMCrankShaft>, kPerSample, kOnSourceChannel,
            {kTypeCrankshaft}),
  };
}

// Single-input entries must match the selected channel's type or be kTypeAny. Multi-input entries
// need each type somewhere in the model, whatever is selected. An entry with InputCount 0 is never
// offered.
std::vector<const TChFunctionData*> offeredFunctions(const OscModel& model, const TFunctionList& list) {
  std::vector<const TChFunctionData*> offered;
  const TChannelRecord* selected = model.channelById(model.SelectedId);
  if (!selected) return offered;
  for (const TChFunctionData& d : list) {
    bool fits = false;
    if (d.InputCount == 1) {
      fits = d.inputType(1) == kTypeAny || d.inputType(1) == selected->TypeCode;
    } else if (d.InputCount > 1) {
      fits = true;
      for (int k = 1; k <= d.InputCount; ++k) fits = fits && hasInputOfType(model, d.inputType(k));
    }
    if (fits) offered.push_back(&d);
  }
  return offered;
}

// The first field says whether the user may choose, which is true only when both placement bits
// are set. The second field is the default item: 0 (source channel) when that placement is
// allowed, otherwise 1 (new channel).
PlacementChoice placementFor(const TChFunctionData* entry) {
  if (!entry) return {false, 0};
  return {entry->Placements == (kOnNewChannel | kOnSourceChannel), (entry->Placements & kOnSourceChannel) ? 0 : 1};
}

TChFunction* applyFunction(ChannelFunctions& functions, const TChFunctionData* entry, int placementItem) {
  OscModel& model = functions.model;
  const int selected = model.SelectedId;
  // A null entry removes whatever function the selected channel carries and attaches nothing.
  if (!entry) {
    if (TChFunction* f = functions.findFunction(selected)) functions.detach(f);
    return nullptr;
  }
  std::unique_ptr<TChFunction> f =
      entry->FuncClass ? entry->FuncClass(functions) : std::make_unique<TChFunction>(functions);
  f->Info = *entry;
  // Item 0 puts the function on the selected channel; any other item makes a new channel with the
  // selected one as its source.
  if (placementItem == 0) {
    f->setPlacement(kOnSourceChannel, selected);
    // A channel carries one function of its own.
    if (TChFunction* old = functions.findFunction(selected)) functions.detach(old);
  } else {
    f->setPlacement(kOnNewChannel, selected);
  }
  return functions.attach(std::move(f));
}

// Rows keep raw pointers to the function's parameters, which stay valid only while the function
// lives. A function that shows nothing for a parameter leaves its row's text empty.
std::vector<ParamRow> paramRows(TChFunction& function) {
  std::vector<ParamRow> rows;
  for (const ParamLine& line : function.Params()) {
    std::string text;
    function.GetParamText(line.param.get(), text);
    rows.push_back({line.name, line.param.get(), text});
  }
  return rows;
}
