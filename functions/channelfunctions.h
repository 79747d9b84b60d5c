// The channel functions attached to one view. They are attached and
// detached here, here they find their channels, and the view's draw pass
// reaches them through the pass's hooks, which Connect installs.
//
// Attaching on the source channel replaces that channel's trace; attaching
// on a new channel appends a computed channel (no byte in the frames) whose
// id is one above the largest, and at least 9:
//
//   ids 1 2 3 7        ->  new channel 9
//   ids 1 2 9 12       ->  new channel 13
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "functions/chfunction.h"
#include "view/multicast.h"

class DrawPass;
class OscModel;

class ChannelFunctions {
 public:
  explicit ChannelFunctions(OscModel& model);
  ~ChannelFunctions();
  ChannelFunctions(const ChannelFunctions&) = delete;
  ChannelFunctions& operator=(const ChannelFunctions&) = delete;

  OscModel& model;

  // --- What the view provides ---
  // The off-screen picture of the current pass; none in headless passes.
  FunctionCanvas* Canvas = nullptr;
  // Meter mode and its callback (the level button uses them). Headless
  // views keep the callback here, where a test or the tool can call it.
  std::function<void(bool on)> setMetermode;
  std::function<void(MeterCallback callback)> setMetercallback;
  MeterCallback headlessMetercallback;

  // Installs the pass's hooks that call the functions.
  void connect(DrawPass& pass);

  // --- The view's operations on functions ---
  // The function of the channel with this id, or none.
  TChFunction* findFunction(int id) const;
  // Takes the function (its Placement and Source set) and shows it: on its
  // source channel, or on a new channel at the end of the list. Redraws.
  TChFunction* attach(std::unique_ptr<TChFunction> function);
  // Removes the function, and its channel when it made one (the first
  // channel is then selected). Redraws.
  void detach(TChFunction* function);
  // Puts a function on the channel with this id (none: takes it off). The
  // channel shows the function's units while it carries it.
  void setFunctionOnChannel(int id, TChFunction* function);
  // Rebuilds the selected channel and redraws (after a parameter change).
  void redrawSelectedChannel();
  const std::vector<std::unique_ptr<TChFunction>>& list() const { return functions_; }

  // Hands the level button to the function of the channel with this id:
  // only that function's level is picked with it from now on.
  void handLevelButton(LevelButton& button, int id);
  // A level button that goes before the functions: none keeps it.
  void forgetLevelButton(const LevelButton* button);

  // Meter mode on behalf of a function: its readings go to `callback`.
  void startMeter(const TChFunction* owner, MeterCallback callback);
  void stopMeter(const TChFunction* owner);

  // The id a new function channel gets.
  int nextFunctionChannelId() const;

 private:
  void dropAll();
  void clearColumns(TChannelRecord& channel, int32_t baseY) const;
  TChFunction* functionAt(int position) const;

  std::vector<std::unique_ptr<TChFunction>> functions_;
  DrawPass* pass_ = nullptr;
  const TChFunction* meterOwner_ = nullptr;
  MeterCallback retiredCallback_;
  Multicast<>::Connection dropConnection_ = 0;
};
