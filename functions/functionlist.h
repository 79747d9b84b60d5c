// The list of channel functions the program offers, and what the function
// window does with it, without the window: which entries fit the selected
// channel, which placements an entry allows, applying an entry.
#pragma once
#include <string>
#include <vector>

#include "functions/chfunction.h"

class ChannelFunctions;
class OscModel;

// Channel type codes the entries ask for (the names catalogue's codes).
constexpr int32_t kTypeAny = 0;
constexpr int32_t kTypeIgnitionPrimary = 1;
constexpr int32_t kTypeInjector = 2;
constexpr int32_t kTypeCrankshaft = 6;
constexpr int32_t kTypeReference = 7;
constexpr int32_t kTypeIgnitionTrigger = 8;

// The nine entries, in the order the window offers them.
using TFunctionList = std::vector<TChFunctionData>;
TFunctionList makeFunctionList();

// The entries offered for the selected channel: one-input entries whose
// type is 0 or the channel's, entries of more inputs when every type they
// need is on some input line 1..channel count. Empty when nothing is
// selected.
std::vector<const TChFunctionData*> offeredFunctions(const OscModel& model, const TFunctionList& list);

// The placement choice for an entry (none: "Нет"): item 0 = on the
// channel, item 1 = on a new channel.
struct PlacementChoice {
  bool enabled = false;  // the user may choose
  int item = 0;
};
PlacementChoice placementFor(const TChFunctionData* entry);

// Applies an entry to the selected channel (none: removes the selected
// channel's function). placementItem as in PlacementChoice. Returns the new
// function, or none.
TChFunction* applyFunction(ChannelFunctions& functions, const TChFunctionData* entry, int placementItem);

// The parameter rows the window's grid shows for a function.
struct ParamRow {
  std::string name;
  TChFuncParam* param;
  std::string text;
};
std::vector<ParamRow> paramRows(TChFunction& function);
