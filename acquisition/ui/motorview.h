// The motor tester loop's view (MotorDisplay) over a ToscDrawWindow: the
// display's channels and layout before every pass, the display record as
// the view's live data after it, and the picture over the traces drawn
// from buildMotorScene, kept until something it shows changes. The page and the headless command use the same
// adapter, so both show exactly alike.
#pragma once
#include <functional>

#include "acquisition/motordisplay.h"
#include "acquisition/motortester.h"

class QPainter;
class ToscDrawWindow;

class DrawWindowMotorDisplay final : public MotorDisplay {
 public:
  // `state`: the page's display state.
  DrawWindowMotorDisplay(ToscDrawWindow& view, MotorDisplayState& state);
  ~DrawWindowMotorDisplay() override;

  void SetupMotorDisplay(const MotorSettings& settings, int32_t totalRate) override;
  void showMotorPass(const MotorPass& pass, const uint8_t* record, int64_t screenBytes) override;
  // Shares the height out again at once (MtSynxVisible, a resize).
  void applyLayout();
  // What is drawn over the traces now. Built when something it shows has
  // changed (a pass, the layout, the page's settings: changed()) or the
  // view's size has, not on every paint.
  const MotorScene& scene() const;
  // The three charts' bars of the last pass shown.
  MotorBars bars() const;
  // The page changed something the picture shows: it is built anew and
  // painted.
  void changed();

  // The loop's settings: the levels and the cylinder count the picture
  // shows follow them between passes too.
  void follow(const MotorSettings& settings) { settings_ = &settings; }

  // After a pass was shown (the page's speed, indicators and charts).
  std::function<void(const MotorPass& pass)> onShown;

 private:
  ToscDrawWindow& view_;
  MotorDisplayState& state_;
  MotorSettings defaults_;
  const MotorSettings* settings_ = &defaults_;
  mutable MotorScene scene_;
  mutable bool sceneValid_ = false;
  mutable int32_t sceneWidth_ = -1, sceneHeight_ = -1;
};

// Draws a scene: lines, then rectangles, then texts.
void paintMotorScene(QPainter& painter, const MotorScene& scene);
