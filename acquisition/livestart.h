// What every start of the oscilloscope shares, whether the page starts it
// or the headless command does: which source it reads and who frees it, how
// a recording to replay is checked and loaded, the replay's pacing and the
// grid step of a screen length.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "acquisition/samplesource.h"

class OscDisplay;

// Milliseconds added to every step of a replay, so that it runs near the
// recording's own pace; a live mode that had to make its own source waits
// a little for it.
constexpr int kReplayExtraDelayMs = 80;
constexpr int kOwnSourceExtraDelayMs = 50;

// The message for a file the oscilloscope cannot replay.
extern const char* const kOnlyKorvidRecordings;

// The source a live mode reads: the current source when there is one (the
// instrument's connection), else one the live mode makes and registers as
// current until it releases it. The one place that owns such a source.
class LiveSource {
 public:
  LiveSource() = default;
  LiveSource(const LiveSource&) = delete;
  LiveSource& operator=(const LiveSource&) = delete;
  // Forgets the current source it made without touching the instrument:
  // at program end the windows that would hear of it are half gone.
  ~LiveSource();

  TAT89DriverLoader& take();
  TAT89DriverLoader* get() const { return source_; }
  bool owns() const { return own_ != nullptr; }
  // Stops the instrument (not after a replay), closes the source and frees
  // one this made.
  void release(bool replayed);
  // At program end, while the live mode runs: stops the instrument (not
  // during a replay) and nothing else; the destructor forgets the source.
  void haltInstrument(bool replaying);

 private:
  TAT89DriverLoader* source_ = nullptr;
  std::unique_ptr<TAT89DriverLoader> own_;
};

// Loads the channels of the recording at `path` into the display's view
// (its header only) and gives them the recording's rate. Returns an empty
// text, or the message for the user: the file is no recording of this
// program (version 0 recordings included), or has no channels to show.
std::string loadReplayChannels(OscDisplay& display, const std::string& path);

// The grid step that goes with a screen length, as the view's TicksTime
// (tenths of a millisecond): a fifth of the screen, the interval
// GridIntervalText writes into the page's grid box.
int32_t gridTicksTime(int32_t screenMs);
