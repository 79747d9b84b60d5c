/*
 * Connects the motor tester's shared display state to the oscilloscope view, whose paint hook
 * draws a cached motor scene over the traces. SetupMotorDisplay sizes the view and its live frames
 * for the settings, and showMotorPass stores a pass in the state and shows its record. Any change
 * clears sceneValid_, so the next call to scene() rebuilds the scene once. paintMotorScene turns
 * the scene's lines, rectangles and texts into painter calls.
 */
#include "acquisition/ui/motorview.h"

#include <QPainter>

#include "common/ui/qtpaint.h"
#include "view/ui/oscdraw.h"

DrawWindowMotorDisplay::DrawWindowMotorDisplay(ToscDrawWindow& view, MotorDisplayState& state)
    : view_(view), state_(state) {
  // The raster's colour key is the picture's own, beside each cylinder's number.
  view_.showOverlayLegend = false;
  // The hook captures this, so the destructor must clear it before the object goes away.
  view_.ondrawaxis = [this](QPainter& painter) { paintMotorScene(painter, scene()); };
}

DrawWindowMotorDisplay::~DrawWindowMotorDisplay() { view_.ondrawaxis = nullptr; }

void DrawWindowMotorDisplay::SetupMotorDisplay(const MotorSettings& settings, int32_t totalRate) {
  OscModel& model = view_.model;
  // Suspending redraws groups the setup's changes into one repaint at resumeRedraw.
  model.suspendRedraw();
  const MotorViewSetup setup = ::SetupMotorDisplay(model, state_, settings, totalRate);
  if (setup.screenLengthMs > 0 && setup.screenLengthMs != view_.ScreenLengthMS())
    view_.setScreenLengthMS(setup.screenLengthMs);
  if (setup.ticksTime > 0) view_.TicksTime = setup.ticksTime;
  if (setup.rebuilt) view_.setShowHorAxis(true);
  if (setup.applyLayout) applyMotorLayout(model, state_, settings, view_.height());
  // Bytes become frames per channel, for example 8000 bytes over 4 channels give 2000 frames;
  // std::max guards a model with no channels.
  model.setLiveFrames(model.LiveBuffer, 0, setup.screenBytes / std::max(1, model.channelCount()));
  sceneValid_ = false;
  model.resumeRedraw();
}

void DrawWindowMotorDisplay::showMotorPass(const MotorPass& pass, const uint8_t* record, int64_t screenBytes) {
  state_.havePass = true;
  state_.Pass = pass;
  state_.NoSync = pass.noSync;
  state_.Texts = makeMotorTexts(pass.results, pass.cylinders);
  // Shape18 blinks only while the sync channel's band is hidden, and a measured pass turns both
  // indicators off.
  if (pass.noSync) {
    // The indicators blink: one state per no-sync picture.
    state_.Shape17 = !state_.Shape17;
    state_.Shape18 = !state_.MtSynxVisible && state_.Shape17;
  } else if (pass.measured) {
    state_.Shape17 = state_.Shape18 = false;
  }
  OscModel& model = view_.model;
  setMotorInversion(model, state_, *settings_);
  sceneValid_ = false;
  view_.showLiveFrames(record, screenBytes / std::max(1, model.channelCount()), 0);
  if (onShown) onShown(pass);
}

void DrawWindowMotorDisplay::applyLayout() {
  OscModel& model = view_.model;
  // With no channels there is nothing to lay out or redraw.
  if (model.channelCount() == 0) return;
  model.suspendRedraw();
  applyMotorLayout(model, state_, *settings_, view_.height());
  sceneValid_ = false;
  model.resumeRedraw();
  view_.redraw();
}

const MotorScene& DrawWindowMotorDisplay::scene() const {
  // A resize also rebuilds, because the geometry depends on the view's size.
  if (!sceneValid_ || sceneWidth_ != view_.width() || sceneHeight_ != view_.height()) {
    scene_ =
        buildMotorScene(view_.model, MotorGeometry::of(view_.model, view_.width(), view_.height()), *settings_, state_);
    sceneValid_ = true;
    sceneWidth_ = view_.width();
    sceneHeight_ = view_.height();
  }
  return scene_;
}

MotorBars DrawWindowMotorDisplay::bars() const { return motorBarsOf(view_.model, *settings_, state_); }

void DrawWindowMotorDisplay::changed() {
  sceneValid_ = false;
  view_.update();
}

void paintMotorScene(QPainter& painter, const MotorScene& scene) {
  painter.save();
  for (const SceneLine& line : scene.lines) {
    painter.setPen(QPen(toQColor(line.color), 1, line.dotted ? Qt::DotLine : Qt::SolidLine));
    painter.drawLine(line.x1, line.y1, line.x2, line.y2);
  }
  for (const SceneRect& rect : scene.rects)
    painter.fillRect(QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1)), toQColor(rect.color));
  for (const SceneText& text : scene.texts) {
    QFont font = arialFont(text.points);
    font.setBold(text.bold);
    painter.setFont(font);
    painter.setPen(toQColor(text.color));
    // The large box keeps the text from being clipped, so only its top-left corner matters.
    painter.drawText(QRect(text.x, text.y, 4000, 400), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(text.text));
  }
  painter.restore();
}
