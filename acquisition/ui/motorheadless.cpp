/*
 * Replays a recording through the motor tester loop with an offscreen draw window. It reads the
 * header and refuses a recording that does not fit the ignition type. It then resets the model to
 * the combined rate, sets up a MotorTester whose settings come from the options, and steps it
 * until enough passes are reported, handing each to onPass with the view.
 */
#include "acquisition/ui/motorheadless.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "acquisition/livestart.h"
#include "acquisition/oscilloscope.h"
#include "acquisition/ui/motorview.h"
#include "recording/recerror.h"
#include "view/ui/oscdraw.h"

// Search scans count from 1: with bufferStartScan 1000, scan 1 is frame 1000, while a spark
// position of 1 is frame 1001.
int64_t motorFrameOf(const MotorPass& pass, uint32_t scan) { return pass.bufferStartScan + int64_t(scan) - 1; }
int64_t motorSparkFrame(const MotorPass& pass, uint32_t sparkPos) { return pass.bufferStartScan + int64_t(sparkPos); }

int64_t runMotorTest(const MotorTestOptions& options,
                     const std::function<void(const MotorPass&, ToscDrawWindow&, const MotorDisplayState&)>& onPass) {
  ToscDrawWindow view;
  view.resize(options.width, options.height);
  OscModel& model = view.model;
  try {
    view.readRecording(options.file, kHeaderOnly);
  } catch (const RecordingError&) {
    // Every header read failure becomes the page's open-failed text.
    throw std::runtime_error(kMotorOpenFailed);
  }
  MotorDisplayState state;
  const std::string problem = checkMotorRecording(model, options.dis, state.channels);
  if (!problem.empty()) throw std::runtime_error(problem);
  const int n = motorChannels(options.dis);
  const int64_t frames = model.filelen;
  // Combined rate of all channels, e.g. 10000 Hz on 3 channels gives 30000.
  const int32_t totalRate = model.freq() * n;
  model.resetChannels(totalRate);
  // The sync clamp is the recording's last channel.
  state.SyncChannel = state.channels.back().id;
  state.firingOrder = options.order;
  state.Running = true;
  model.SelectedId = 1;

  LiveSource sourceOwner;
  TAT89DriverLoader& source = sourceOwner.take();
  source.onmessage = options.onmessage;
  if (!source.OpenRecording(options.file)) throw std::runtime_error(kMotorOpenFailed);
  std::vector<uint8_t> live(static_cast<size_t>(kLiveBufferBytes));
  DrawWindowMotorDisplay display(view, state);
  MotorTester loop(display, live.data(), int64_t(live.size()));
  display.follow(loop.settings);
  MotorSettings& s = loop.settings;
  s.dis = options.dis;
  s.cylinders = options.cylinders;
  s.screenLengthMs = options.screenMs;
  s.syncLevel = uint8_t(std::clamp(options.syncLevel, 0, 255));
  s.breakdownLevel = uint8_t(std::clamp(options.breakdownLevel, 0, 255));
  // The settings hold the buttons' pressed state, and the options say which buttons are up, so
  // each of these is negated.
  s.MTinv2 = !options.invertedSync;
  s.MTInv = !options.inverted;
  s.AUTOINV = options.autoInvert;
  s.raster = options.raster;
  s.DisFlip = makeDisFlip(s.count(), !options.disch);

  // Without a count, the passes of one run through the recording: a cycle
  // that ends past its end would join its last frames to its first.
  bool done = false;
  int64_t reported = 0;
  loop.onPass = [&](const MotorPass& pass) {
    if (done) return;
    // A measured pass has wrapped when its cycle ends at or past the last frame; an unmeasured one
    // once the source has rewound at all.
    const bool wrapped = pass.measured ? motorFrameOf(pass, pass.cycleEnd) >= frames : source.rewinds() > 0;
    if (options.passes == 0 && wrapped) {
      done = true;
      return;
    }
    ++reported;
    if (onPass) onPass(pass, view, state);
    // With a count, reporting stops after exactly that many passes.
    if (options.passes > 0 && reported >= options.passes) done = true;
  };
  loop.start(MotorStart{&source, true, 0, nullptr, totalRate});
  while (!done) {
    // A step that ends the loop throws, so a partial count is never returned as a result.
    if (loop.step() < 0) throw std::runtime_error("чтение записи прервано");
    // Nothing at all in two runs through the recording (an empty one).
    if (reported == 0 && source.rewinds() >= 2) break;
  }
  return reported;
}
