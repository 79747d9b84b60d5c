/*
 * Builds the two-button speed strip and makes each button change the shared playback step once
 * when pressed, then again on every Timer1 tick until it is released. Both directions write
 * through the caller's playbackStep pointer using the samplesPerPixel hook, and a press changes
 * nothing while either is unset.
 */
#include "tools/ui/playspeedfrm.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "tools/synchroplay.h"

namespace {

constexpr int kWidth = 50;
constexpr int kRepeatMs = 100;

}  // namespace

Tplayspeedform::Tplayspeedform(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
  setObjectName("playspeedform");
  setFixedWidth(kWidth);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(1, 1, 1, 1);
  row->setSpacing(1);
  SpeedButton1 = new QToolButton;
  SpeedButton1->setObjectName("SpeedButton1");
  SpeedButton1->setText("−");
  SpeedButton1->setToolTip("Медленнее");
  SpeedButton5 = new QToolButton;
  SpeedButton5->setObjectName("SpeedButton5");
  SpeedButton5->setText("+");
  SpeedButton5->setToolTip("Быстрее");
  row->addWidget(SpeedButton1);
  row->addWidget(SpeedButton5);
  Timer1.setInterval(kRepeatMs);
  // One timer serves both buttons: each tick repeats whichever direction press last recorded in
  // fasterHeld_.
  connect(&Timer1, &QTimer::timeout, this, [this] { fasterHeld_ ? faster() : slower(); });
  connect(SpeedButton5, &QToolButton::pressed, this, [this] { press(true); });
  connect(SpeedButton1, &QToolButton::pressed, this, [this] { press(false); });
  for (QToolButton* b : {SpeedButton5, SpeedButton1}) connect(b, &QToolButton::released, &Timer1, &QTimer::stop);
}

void Tplayspeedform::press(bool quicker) {
  fasterHeld_ = quicker;
  // The first step happens at once on the press; the timer only adds repeats every 100 ms after
  // it.
  quicker ? faster() : slower();
  Timer1.start();
}

void Tplayspeedform::faster() {
  if (playbackStep && samplesPerPixel) *playbackStep = fasterPlaybackStep(*playbackStep, samplesPerPixel());
}

void Tplayspeedform::slower() {
  if (playbackStep && samplesPerPixel) *playbackStep = slowerPlaybackStep(*playbackStep, samplesPerPixel());
}
