/*
 * Replays a recording through the oscilloscope loop without showing a window. RunScope first loads
 * only the header into an offscreen ToscDrawWindow to find the sync channel and its scale. It then
 * opens the same file through TAT89DriverLoader as the sample source and steps an Oscilloscope
 * loop with trigger settings taken from the options until the requested number of screens is
 * drawn. Each drawn screen is passed to onScreen together with the view. The result reports the
 * screens drawn, the wall time and how many seconds of recording were read.
 */
#include "app/oscheadless.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/oscdisplay.h"
#include "recording/recerror.h"
#include "view/oscdraw.h"

namespace {

// The replay's own pacing delay, as the page sets it when it replays.
constexpr int kReplayExtraDelayMs = 80;

// Any RecordingError and any store version below 2 give the same refusal, so every non-Korvid file
// reads alike to the user.
void loadHeader(ToscDrawWindow& view, const std::string& path) {
  try {
    view.ReadRecording(path, kHeaderOnly);
  } catch (const RecordingError&) {
    throw std::runtime_error("Тут открываются файлы только Korvid");
  }
  if (view.model.store.version() < 2) throw std::runtime_error("Тут открываются файлы только Korvid");
  if (view.model.ChannelCount() == 0 || view.model.freq <= 0)
    throw std::runtime_error("в записи нет каналов или частоты оцифровки");
}

}  // namespace

ScopeResult RunScope(const ScopeOptions& options,
                      const std::function<void(const OscScreen&, ToscDrawWindow&)>& onScreen) {
  ToscDrawWindow view;
  view.resize(options.width, options.height);
  loadHeader(view, options.file);
  OscModel& model = view.model;
  const int position = model.PositionOfId(options.channelId);
  if (position < 0) throw std::runtime_error("в записи нет канала " + std::to_string(options.channelId));
  const TChannelRecord& sync = *model.ChannelAt(position);
  const int n = model.ChannelCount();
  model.ResetChannels(model.freq * n);
  view.setScreenLengthMS(std::max<int32_t>(options.screenMs, 1));
  // Example: screenMs 100 gives 200 tenths of a millisecond, that is 20 ms per tick.
  view.TicksTime = std::max<int32_t>(2, options.screenMs * 2);  // a fifth of the screen, in 0.1 ms
  view.setShowHorAxis(true);
  view.AutoSizeChannels();

  TAT89DriverLoader source;
  source.onmessage = options.onmessage;
  if (!source.OpenRecording(options.file)) throw std::runtime_error("запись не открывается");
  std::vector<uint8_t> live(static_cast<size_t>(kLiveBufferBytes));
  DrawWindowDisplay display(view);
  Oscilloscope loop(display, live.data(), int64_t(live.size()));
  loop.settings.triggered = true;
  loop.settings.centre = options.centre;
  loop.settings.edges = options.rising ? kEdgeRising : kEdgeFalling;
  loop.settings.syncIndex = position;
  loop.settings.level = uint8_t(TriggerLevelForReplay(sync.MinValue, sync.MaxValue, options.levelVolts));
  loop.settings.extraDelay = kReplayExtraDelayMs;
  // The user's delay is held to 0..10000 ms.
  loop.settings.delayMs = std::clamp(options.delayMs, 0, 10000);
  loop.onScreen = [&](const OscScreen& screen) {
    if (onScreen) onScreen(screen, view);
  };
  loop.Start(OscStart{&source, true, 0, 1, nullptr});

  const auto began = std::chrono::steady_clock::now();
  int64_t frames = 0;
  uint32_t lastTotal = 0;
  while (loop.ScreensDrawn() < options.screens) {
    // If no screen has been drawn after two passes through the file, the trigger never matched,
    // and stepping on would loop forever.
    if (loop.ScreensDrawn() == 0 && source.Rewinds() >= 2)
      throw std::runtime_error("за два прохода записи синхронизация не найдена");
    const int wait = loop.Step();
    if (wait < 0) throw std::runtime_error("чтение записи прервано");
    // Frames read: TotalRead restarts at every pass through the recording.
    const uint32_t total = source.TotalRead();
    // When total falls below lastTotal, the source has rewound, and the new total is counted from
    // zero. Example: lastTotal 9000 and total 600 add 600. Dividing by n turns samples across all
    // channels into frames.
    frames += int64_t(total >= lastTotal ? total - lastTotal : total) / n;
    lastTotal = total;
    // The sleep lasts at least 1 ms, so a wait of 0 still paces the loop.
    if (options.paced) std::this_thread::sleep_for(std::chrono::milliseconds(std::max(wait, 1)));
  }
  ScopeResult result;
  result.screens = loop.ScreensDrawn();
  result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  // Example: 50000 frames at freq 10000 give 5 seconds of recording replayed.
  result.replayedSeconds = double(frames) / model.freq;
  return result;
}
