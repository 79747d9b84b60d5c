// A view without a widget: the model, the draw pass and the channel
// functions wired as the widget wires them, a pass on every redraw. Scrolls
// by less than a screen reuse the previous pass's columns, as the widget's
// do.
#pragma once
#include <string>

#include "functions/channelfunctions.h"
#include "view/drawpass.h"
#include "view/oscmodel.h"

struct HeadlessView {
  OscModel model;
  DrawPass pass;
  ChannelFunctions functions{model};
  int64_t position = 0;
  int passes = 0;

  explicit HeadlessView(int width = 1060, int height = 800) {
    model.Width = width;
    model.Height = height;
    functions.connect(pass);
    model.onRedraw = [this] { fullPass(); };
  }

  void open(const std::string& path, int32_t screenLengthMS) {
    model.ScreenLengthMS = screenLengthMS;
    model.suspendRedraw();
    model.readRecording(path, kShowRecording);
    model.resumeRedraw();
    // Every band the same height, as the program's automatic layout does.
    const int shown = model.channelCount();
    const int h = shown > 0 ? (model.Height - model.yofs - shown * model.spacebetween) / shown : 0;
    for (auto& line : model.Channels) {
      line.rec->BandHeight = h;
      model.setTraceHeight(line.rec->Id, h);
    }
    fullPass();
  }

  PassGeometry geometry() const {
    PassGeometry g;
    g.plotLeft = model.xofs + model.InfoPanelWidth;
    g.plotWidth = plotWidthFor(model.Width, model.xofs, model.InfoPanelWidth);
    g.screenLengthMS = model.ScreenLengthMS;
    g.rate = model.freq();
    return g;
  }

  void fullPass() {
    if (!model.showingFile() || model.redrawSuspended()) return;
    model.computeBaseY();
    pass.runRecording(model, geometry(), position, recordingAccess(model), model.rebuildChannel);
    model.rebuildChannel = -1;
    ++passes;
  }

  // The widget's positioning: a move of less than a screen either way
  // reuses the columns whose frames stay.
  void moveTo(int64_t frame) {
    position = frame;
    model.computeBaseY();
    if (pass.canScroll(model, geometry(), position)) {
      if (pass.shiftFor(position) != 0)
        pass.scrollTo(model, position, recordingAccess(model));
      ++passes;
      return;
    }
    fullPass();
  }

  int64_t samplesPerScreen() const { return int64_t(model.freq()) * model.ScreenLengthMS / 1000; }
};
