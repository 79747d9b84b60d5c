#include "acquisition/ui/livepump.h"

#include <algorithm>

namespace {
// A step never follows the previous one sooner: even a loop without delays
// leaves the window its events.
constexpr int kMinStepMs = 1;
}  // namespace

LivePump::LivePump(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &LivePump::tick);
}

void LivePump::tick() {
  const int wait = stepOnce();
  if (wait < 0) return;
  if (hold && hold()) return;
  timer_.start(std::max(wait, kMinStepMs));
}

int LivePump::stepOnce() {
  if (!running || !running()) {
    if (stopped) stopped();
    return -1;
  }
  int wait = -1;
  stepping_ = true;
  try {
    wait = step ? step() : -1;
  } catch (...) {
    if (status) status(failureText);
    wait = -1;
  }
  stepping_ = false;
  if (wait < 0 || !running()) {
    if (stopped) stopped();
    return -1;
  }
  return wait;
}
