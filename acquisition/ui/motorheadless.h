// The motor tester without a window: a recording replayed through the same
// loop, source, view and picture as the motor tester page, drawn
// offscreen. The command `korvid-cli motortest` and the tests run it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "acquisition/motordisplay.h"
#include "acquisition/motortester.h"

class ToscDrawWindow;

struct MotorTestOptions {
  std::string file;
  bool dis = false;
  int cylinders = 4;
  std::string order = "1-3-4-2";
  int syncLevel = 253;
  int breakdownLevel = 140;
  bool invertedSync = false;  // MTinv2 up
  bool inverted = false;      // MTInv up
  bool disch = false;         // DISCH up: the first position on the second pickup
  bool autoInvert = false;    // AUTOINV
  bool raster = false;
  int32_t screenMs = 10;  // MTScreenLength
  int64_t passes = 0;     // 0: the cycles of one run through the recording
  int width = 1280, height = 800;
  std::function<void(const std::string& text)> onmessage;  // the source's messages
};

// The recording frame (from 0) where the search scan `scan` of a pass's
// buffer lies, on the first run through a recording of `frames` frames.
int64_t motorFrameOf(const MotorPass& pass, uint32_t scan);
// The same for a spark's scan as the measurements count (one later).
int64_t motorSparkFrame(const MotorPass& pass, uint32_t sparkPos);

// Throws std::runtime_error with the page's message when the recording
// cannot be replayed in this mode (not a recording, no channels, a version-0
// file, the wrong channel count). onPass sees every pass with the view as it
// shows it.
int64_t runMotorTest(
    const MotorTestOptions& options,
    const std::function<void(const MotorPass& pass, ToscDrawWindow& view, const MotorDisplayState& state)>& onPass);
