// Synchronised playback: walking a recording from one level crossing of a
// channel to the next in a chosen direction, so that the recorder view can
// show each crossing at a fixed place on the screen like an oscilloscope;
// the timer steps of its speed buttons; and the steps of the plain recorder
// playback's speed window.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>

// The raw sample of the searched channel at a frame (unfiltered).
using SampleReader = std::function<uint8_t(uint32_t frame)>;

class SynchroSearch {
 public:
  uint8_t PlayLevel = 40;
  uint32_t PlayPos = 0;       // frame of the crossing last found
  uint32_t PlayEnd = 0;       // last frame searched
  uint8_t PrevSample = 0;     // the sample at the last crossing: the side of the level the line is on
  int32_t LastCrossing = 0;   // frame of the previous crossing, of either direction
  int32_t Interval = 0;       // 10 us between the last two crossings
  int searchChannel = 0;      // list position of the channel searched
  bool voltageRises = false;   // wanted: crossings where the code falls (the voltage rises)
  int32_t freq = 0;

  // Starts a search over a..b (either order) and finds its first crossing.
  bool start(uint32_t a, uint32_t b, int channel, uint8_t level, const SampleReader& sample);
  // The next crossing of the wanted direction after PlayPos; crossings of
  // the other direction move LastCrossing and PrevSample only.
  bool findNext(const SampleReader& sample);
};

// Half the frames of one screen starting at `position`.
int32_t halfScreenFor(int32_t screenLengthMS, int32_t freq, int64_t position);

// Where the view goes to show the crossing at PlayPos, `offset` frames
// (0..HalfScreen, the main window's scroll bar during playback) left of the
// screen's middle; nothing while the crossing lies in the first half screen.
std::optional<int64_t> shownPosition(uint32_t playPos, int32_t halfScreen, int64_t offset);

// The playback timer's interval after one step of a held speed button
// (step -10 or +10 ms): it falls only while above 10 ms and rises only
// while at most 500 ms.
constexpr int kPlaybackSpeedStepMs = 10;
int steppedPlaybackInterval(int intervalMs, int stepMs);

// The recorder playback's step (frames per tick) after one press of its
// speed window's buttons: faster adds the samples per pixel; slower takes
// them away while the step is above 5, never going below them.
int64_t fasterPlaybackStep(int64_t step, int64_t samplesPerPixel);
int64_t slowerPlaybackStep(int64_t step, int64_t samplesPerPixel);
