/*
 * Replays a recording through the oscilloscope loop without a window. An offscreen ToscDrawWindow,
 * sized from the options, gets the recording's channels through DrawWindowDisplay, and then its
 * time base and trigger level line are set. A LiveSource's loader opens the file and feeds an
 * Oscilloscope whose trigger is always on. The loop is stepped until the wanted number of screens
 * is drawn, and each screen goes to onScreen with the view. The frames read are tallied from the
 * source's TotalRead to give the replayed time beside the wall time.
 */
#include "acquisition/ui/oscheadless.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "acquisition/livestart.h"
#include "acquisition/ui/oscdisplay.h"
#include "view/ui/oscdraw.h"

ScopeResult runScope(const ScopeOptions& options,
                     const std::function<void(const OscScreen&, ToscDrawWindow&)>& onScreen) {
  ToscDrawWindow view;
  view.resize(options.width, options.height);
  DrawWindowDisplay display(view);
  const std::string problem = loadReplayChannels(display, options.file);
  if (!problem.empty()) throw std::runtime_error(problem);
  OscModel& model = view.model;
  // Channels are looked up by their id in the recording; the loop's syncIndex takes the position
  // found here, not the id.
  const int position = model.positionOfId(options.channelId);
  if (position < 0) throw std::runtime_error("в записи нет канала " + std::to_string(options.channelId));
  const TChannelRecord& sync = *model.channelAt(position);
  const int n = model.channelCount();
  // A zero or negative screen length becomes 1 ms.
  const int32_t screenMs = std::max<int32_t>(options.screenMs, 1);
  view.setScreenLengthMS(screenMs);
  view.TicksTime = gridTicksTime(screenMs);
  view.setShowHorAxis(true);
  view.autoSizeChannels();
  // A level outside the sync channel's range is clamped to it; the run goes on, and the caller
  // hears of it only through onmessage.
  const TriggerLevelCode level = triggerLevelForReplay(sync.MinValue, sync.MaxValue, options.levelVolts);
  if (level.clamped && options.onmessage) options.onmessage(levelOutOfRangeText(options.levelVolts, level));
  view.setTriggerLevelLine(options.channelId, level.code);

  LiveSource live;
  TAT89DriverLoader& source = live.take();
  source.onmessage = options.onmessage;
  if (!source.OpenRecording(options.file)) throw std::runtime_error("запись не открывается");
  std::vector<uint8_t> buffer(static_cast<size_t>(kLiveBufferBytes));
  Oscilloscope loop(display, buffer.data(), int64_t(buffer.size()));
  loop.settings.triggered = true;
  loop.settings.centre = options.centre;
  loop.settings.edges = options.rising ? kEdgeVoltageRises : kEdgeVoltageFalls;
  loop.settings.syncIndex = position;
  loop.settings.level = uint8_t(level.code);
  loop.settings.extraDelay = kReplayExtraDelayMs;
  // The reading delay is kept within 0 to 10000 ms.
  loop.settings.delayMs = std::clamp(options.delayMs, 0, 10000);
  loop.onScreen = [&](const OscScreen& screen) {
    if (onScreen) onScreen(screen, view);
  };
  loop.start(OscStart{&source, true, 0, 1, nullptr});

  const auto began = std::chrono::steady_clock::now();
  int64_t frames = 0;
  uint32_t lastTotal = 0;
  while (loop.screensDrawn() < options.screens) {
    // This gives up only before the first screen: two rewinds with no screen drawn mean two passes
    // without a trigger.
    if (loop.screensDrawn() == 0 && source.rewinds() >= 2)
      throw std::runtime_error("за два прохода записи синхронизация не найдена");
    const int wait = loop.step();
    if (wait < 0) throw std::runtime_error("чтение записи прервано");
    // Frames read: TotalRead restarts at every pass through the recording.
    const uint32_t total = source.TotalRead();
    // When TotalRead falls below the last value, the recording has started again, so the new total
    // alone counts. Dividing by the channel count turns values into frames: with 3 channels, a
    // rise from 6000 to 9000 adds 1000 frames.
    frames += int64_t(total >= lastTotal ? total - lastTotal : total) / n;
    lastTotal = total;
    // A paced run sleeps at least 1 ms, even when step asks for no wait.
    if (options.paced) std::this_thread::sleep_for(std::chrono::milliseconds(std::max(wait, 1)));
  }
  ScopeResult result;
  result.screens = loop.screensDrawn();
  result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  result.replayedSeconds = double(frames) / model.freq();
  live.release(true);
  return result;
}
