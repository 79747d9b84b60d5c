#include "functions/ui/viewfunctions.h"

#include "view/ui/oscdraw.h"

ViewFunctions::ViewFunctions(ToscDrawWindow& v) : ChannelFunctions(v.model), view(v) {
  connect(view.pass);
  Canvas = view.functionCanvas();
  setMetermode = [this](bool on) { view.setMetermode(on); };
  setMetercallback = [this](MeterCallback callback) { view.metercallback = std::move(callback); };
}

// The view's meter may still hold a function's callback: it goes with them.
ViewFunctions::~ViewFunctions() {
  setMetermode = nullptr;
  setMetercallback = nullptr;
  Canvas = nullptr;
}
