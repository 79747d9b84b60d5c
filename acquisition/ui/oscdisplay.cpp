/*
 * Forwards each OscDisplay call from the oscilloscope loop to one ToscDrawWindow, so the page and
 * the headless run draw through the same view. A screen becomes the view's live frames; the
 * rolling strip writes its ring and positions into the view's fields and then asks for a redraw.
 */
#include "acquisition/ui/oscdisplay.h"

#include "view/ui/oscdraw.h"

OscModel& DrawWindowDisplay::Model() { return view_.model; }
void DrawWindowDisplay::loadRecordingHeader(const std::string& path) { view_.readRecording(path, kHeaderOnly); }
int32_t DrawWindowDisplay::viewWidth() const { return view_.width(); }
int32_t DrawWindowDisplay::plotWidth() const { return view_.plotWidth(); }
void DrawWindowDisplay::setScreenLengthMS(int32_t milliseconds) { view_.setScreenLengthMS(milliseconds); }

void DrawWindowDisplay::showScreen(const uint8_t* first, int64_t frames, double shiftFrames) {
  view_.showLiveFrames(first, frames, shiftFrames);
}

void DrawWindowDisplay::setRoll(bool on) { view_.rollMode = on; }

// Both ring positions and the wrapped flag are zeroed before rollReset, so no position from the
// last strip is left after the reset.
void DrawWindowDisplay::resetRoll() {
  view_.RollStart = view_.RollEnd = 0;
  view_.RollWrapped = false;
  view_.rollReset();
}

// Roll mode is switched on here too, and the ring and all three positions are set before
// rollRedraw, so the redraw sees this call's values together.
void DrawWindowDisplay::showRoll(const uint8_t* ring, int64_t ringBytes, int64_t end, int64_t start, bool wrapped) {
  view_.rollMode = true;
  view_.setRollRing(ring, ringBytes);
  view_.RollEnd = end;
  view_.RollStart = start;
  view_.RollWrapped = wrapped;
  view_.rollRedraw();
}

void DrawWindowDisplay::autoSize() { view_.autoSizeChannels(); }
