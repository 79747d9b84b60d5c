// The motor tester's display without a window: which channels its view
// shows and how they share its height (parade or raster), the per-cylinder
// texts the text export writes, and everything drawn over the traces as a
// list of texts, lines and rectangles with their places, and the bars of the
// three charts from the pass. The page's painter draws the list; tests ask
// it.
//
// Parade: the windows around the sparks follow one another in firing
// order, the pickup above, the sync clamp below:
//
//   | 1        | 3        | 4        | 2        |
//   |--/\------|--/\------|--/\------|--/\------|   pickup (channel 1)
//   |__|_______|__________|__________|__________|   sync clamp
//   x(1)       x(2)       x(3)       x(4)
//
// Raster: every cylinder is one trace, all laid over one band and aligned
// at their sparks.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/motortester.h"
#include "recording/channels.h"

class OscModel;

// A channel the display is built from: the replayed recording's, or for
// the instrument the channel table's line.
struct MotorChannelSpec {
  int id = 1;
  std::string name;
  int32_t minValue = -150, maxValue = 150;  // hundredths of a volt
  uint8_t rangeCode = 0;
  int32_t typeCode = 1;
  std::string comment;
  double scale = 0;  // units per grid step; 0: the view's default for the range
};

// The five texts per cylinder, in the export's order: highest breakdown,
// lowest breakdown, breakdown, burn voltage, burn duration.
struct MotorTexts {
  int count = -1;  // cylinders they cover; -1 before any test
  std::array<std::array<std::string, 5>, kMotorPositions> cylinder;
};
MotorTexts makeMotorTexts(const MotorResults& results, int count);

// What the display shows besides the loop's settings.
struct MotorDisplayState {
  int LayoutState = 0;                     // 1 parade built, 2 raster built; 0 at every start
  bool MtSynxVisible = true;               // down: the parade shows the sync clamp
  bool Watch25 = false;                    // down: the attenuation level over each burn
  int SyncChannel = 2;                     // id of the sync clamp's channel
  std::string firingOrder;                 // OrderBox's text, e.g. "1-3-4-2"
  TColor hotSparkColor = clYellow;         // HotSparkColorBtn: the pickup in the parade
  TColor synhroMTColor = clLime;           // SynhroMTBtn: the sync clamp in the parade
  std::vector<MotorChannelSpec> channels;  // pickup(s) first, sync clamp last
  bool Running = false;
  bool showLevels = false;  // a level bar moved; showmetersTimer clears it
  bool NoSync = false;
  bool Shape17 = false, Shape18 = false;  // the no-sync indicators (blink)
  bool havePass = false;
  MotorPass Pass;  // the last pass shown
  MotorTexts Texts;
};

// A recording loaded (header only) for replay: the page's message when it
// cannot be replayed in this mode, else empty and its channels (the sync
// clamp last) in `channels`.
std::string checkMotorRecording(const OscModel& model, bool dis, std::vector<MotorChannelSpec>& channels);
// The message for a file that does not read as a recording at all.
extern const char* const kMotorOpenFailed;

// What the view must do after SetupMotorDisplay.
struct MotorViewSetup {
  int32_t screenLengthMs = 0;
  int32_t ticksTime = 0;    // the time axis' tick interval, 0.1 ms
  int64_t screenBytes = 0;  // the display record's bytes on the screen
  bool rebuilt = false;     // the channels were made anew (horizontal grid on)
  bool applyLayout = false;
};

// Builds the view's channels for the layout the settings ask for. The
// parade is rebuilt when it was not the last layout built, the raster
// whenever its channel count is not the cylinder count.
MotorViewSetup SetupMotorDisplay(OscModel& model, MotorDisplayState& state, const MotorSettings& settings,
                                 int32_t totalRate);
// Shares the view's height out among the channels (redrawing suspended by
// the caller): pickup three quarters and sync clamp a quarter, the pickup
// alone, or every raster trace over the whole height.
void applyMotorLayout(OscModel& model, const MotorDisplayState& state, const MotorSettings& settings,
                      int32_t viewHeight);
// Inversion of the view's channels after a pass: the pickup(s) as MTInv,
// the sync clamp as MTinv2 (raster: every trace as MTInv).
void setMotorInversion(OscModel& model, const MotorDisplayState& state, const MotorSettings& settings);

// --- The picture over the traces ---

struct MotorGeometry {
  int32_t W = 0, H = 0;      // the view's client size
  int32_t X0 = 10, Y0 = 10;  // its left and top offsets
  int32_t P = 50;            // its information panel's width
  int32_t plotWidth() const;
  static MotorGeometry of(const OscModel& model, int32_t width, int32_t height);
};

struct SceneText {
  int32_t x = 0, y = 0;  // top left
  std::string text;
  int points = 12;
  bool bold = false;
  TColor color = clWhite;
};
struct SceneLine {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  TColor color = clWhite;
  bool dotted = false;
};
struct SceneRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  TColor color = clWhite;
};
struct MotorScene {
  int32_t columnWidth = 0;
  std::vector<int32_t> columnX;  // x(i) of cylinder i (index i - 1)
  std::vector<SceneLine> lines;
  std::vector<SceneText> texts;
  std::vector<SceneRect> rects;
};

// Everything drawn over the traces for the last pass, from the view's model
// (band positions, scales, colours) and the display state.
// The bars of the last pass shown, for the three charts (motorBars): in the
// raster each cylinder's bars take its trace's colour.
MotorBars motorBarsOf(const OscModel& model, const MotorSettings& settings, const MotorDisplayState& state);

MotorScene buildMotorScene(const OscModel& model, const MotorGeometry& geometry, const MotorSettings& settings,
                           const MotorDisplayState& state);
