// The drawing pass of the waveform view, without a window: it turns the
// frames of the visible span into per-column extremes, one polyline per
// channel (at most two points per pixel column) and the per-column tables the
// pointer, the measurements and the channel functions work on.
//
// Frames are mapped to pixel columns exactly: with W plot columns, a span of
// L ms and `rate` frames per second, frame k of the pass (k = 0 is the first
// frame shown) lies in column
//
//     plotLeft + round((k * 1000 * W + phase) / (rate * L))      (ties to even)
//
// and the pass ends with the first frame whose time k / rate exceeds L ms.
// Integer arithmetic makes the mapping the same whichever way the frames are
// walked, so a pass can work per column over a channel's bytes instead of
// per frame, and a scroll can continue a previous pass.
//
//   column:   | c0      | c1      | c2 ...             (last column stays open)
//   frames:   0 1 2 3 4 5 6 7 8 9 ...K
//             '--run--' '--run--'
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "recording/channels.h"

class MinMaxSummary;
class OscModel;

// Frame tables indexed by view x: the widest view the pass serves. A wider
// window clips its plot (see plotWidthFor).
constexpr int kFrameTableColumns = 8192;

// The plot width a view of `width` pixels gets: width - 2 xofs - info panel,
// clipped so that every column fits the per-column tables.
int32_t plotWidthFor(int32_t width, int32_t xofs, int32_t infoPanelWidth);

struct PassGeometry {
  int32_t plotLeft = 60;
  int32_t plotWidth = 0;      // W, columns
  int32_t screenLengthMS = 1000;
  int32_t rate = 0;           // frames per second per channel
  int64_t phase = 0;          // sub-frame shift of the live modes, in 1/(rate*L) pixels

  // Column of pass frame k (absolute view x).
  int64_t columnOf(int64_t k) const;
  // First pass frame whose column is at least x.
  int64_t firstFrameOfColumn(int64_t x) const;
  // The last pass frame: the first whose time exceeds the span.
  int64_t lastFrame() const;
  // Where view x lies in frames from pass frame 0, unrounded, without the
  // phase: the plot's middle is half a screen of frames whatever its width.
  long double framesTo(long double x) const;
  // The phase that moves every frame right by `frames` frames (a fraction
  // of a frame included). A shift kept in frames survives a resize.
  int64_t phaseOfShift(long double frames) const;
  bool operator==(const PassGeometry&) const = default;
};

// Successive pieces of interleaved frames, from the pass's first frame on.
// Returns false when there are no more.
using FrameChunkSource = std::function<bool(const uint8_t*& frames, int64_t& frameCount)>;

// The frames of the shown recording from `frame` on, block by block through
// the display buffer. Moves the store's sequential cursor.
FrameChunkSource recordingFramesFrom(OscModel& model, int64_t frame);

// What a pass over a recording may read: its frames in order from any frame
// on, a few frames anywhere (the part-cells at the ends of summarised
// columns) and, once a summary of the recording exists, the extremes of its
// cells.
struct RecordingAccess {
  int64_t frames = 0;  // frames the recording holds
  std::function<FrameChunkSource(int64_t frame)> framesFrom;
  // Copies count frames from frame first on into dest; returns the frames copied.
  std::function<int64_t(int64_t first, int64_t count, uint8_t* dest)> readFrames;
  const MinMaxSummary* summary = nullptr;
};
// The shown recording, with its summary when one is complete.
RecordingAccess recordingAccess(OscModel& model);

// A pass reads cells of the summary instead of frames when every column
// spans at least this many frames.
constexpr int64_t kSummaryColumnFrames = 1024;

// How the pass calls the channel functions attached to its channels (a
// channel's Func and FuncState). Every call is made from one of three places
// in the pass: beginFunction (start of a pass, and of a scroll continuing
// one), askPerSampleFunction (the frames of a per-sample channel) and the end
// of the pass (whole-screen channels). Channels without a function cost the
// pass nothing here.
struct DrawPassHooks {
  // Begin-draw: the band's rectangle (left and right the plot's limits,
  // bottom the base line, top the base line less the band's height), the
  // frame the screen starts with, and whether a new pass starts (false when
  // a scroll continues the previous one).
  std::function<void(int position, const TRect& band, int64_t screenStart, bool restart)> beginDraw;
  // A per-sample function (FuncState 1): asked with the channel's first
  // sample at the start of a pass (phase 0), then for every further frame
  // (phase 1), with the sample's time in microseconds from the pass's first
  // frame. result 0 = no point, 1 = a point, 2 = a point and a flush;
  // height is measured up from the base line, value goes into the value
  // column, step asks for a point at the previous y first.
  struct SampleAnswer {
    int result = 0;
    int32_t height = 0;
    int32_t value = 0;
    bool step = false;
  };
  std::function<SampleAnswer(int position, uint8_t phase, uint8_t raw, long double microseconds)> sample;
  // A whole-screen function (FuncState 2) computes and draws itself once
  // the frames are walked; the channel's own samples only fill its tables.
  std::function<void(int position)> wholeScreen;
  // What a function channel's columns stand for, for the labels and the
  // pointer readout: the value of a stored value column in the output's
  // units, and the value at the bottom of its band.
  std::function<double(int position, int32_t stored)> valueOfColumn;
  std::function<double(int position)> scaleBottom;
};

class DrawPass {
 public:
  // Polylines are handed out when Points fills up and at the end of a pass.
  std::function<void(int position, const PolylinePoint* points, int count, TColor color)> onPolyline;
  DrawPassHooks hooks;

  // Per-column frame tables, indexed by view x: the first and last frame
  // drawn in each column (absolute frame numbers), -1 in columns no frame
  // of the last pass reached. Read them through the lookups below.
  std::array<int64_t, kFrameTableColumns> FirstFrame{};
  std::array<int64_t, kFrameTableColumns> LastFrame{};

  // The plot columns that hold frames: firstColumn()..lastColumn(). A
  // recording shorter than the screen ends before the plot's right edge, a
  // live screen moved right by its phase starts after its left edge.
  int64_t firstColumn() const;
  int64_t lastColumn() const;
  // The first (last) frame of column x, x taken into the columns that hold
  // frames: a point past the end of the data means its last frame. -1 when
  // nothing was drawn.
  int64_t frameAtColumn(int64_t x) const;
  int64_t lastFrameAtColumn(int64_t x) const;
  // The column whose frames hold `frame`, or -1 when it was not drawn.
  int64_t columnOfFrame(int64_t frame) const;

  // A full pass from `startFrame` (the absolute number of pass frame 0).
  // Fills every laid-out channel's points and tables, or only the channel
  // with id `rebuildId` when it is not -1.
  void run(OscModel& model, const PassGeometry& geometry, int64_t startFrame,
           const FrameChunkSource& source, int rebuildId = -1);

  // Scrolling forward: when the picture can be reused, shifts it left and
  // continues the previous pass with the frames after the last one drawn, up
  // to the end of the screen that starts at newStartFrame. `more` delivers
  // frames from absolute frame lastDrawnFrame() + 1 on. Returns the shift in
  // columns (0 when the screen did not move a whole column: then only new
  // frames within the screen are drawn, as the rolling display needs).
  int64_t continueFrom(OscModel& model, int64_t newStartFrame, const FrameChunkSource& more);
  // Whether continueFrom can serve a move of the screen's start to
  // newStartFrame (same geometry, nothing flushed, a forward move of less
  // than a screen).
  bool canContinue(const PassGeometry& geometry, int64_t newStartFrame) const;
  // The shift in whole columns a move to newStartFrame makes.
  int64_t shiftFor(int64_t newStartFrame) const;

  // A full pass over a recording from startFrame. Where the summary can
  // serve (canSummarise) each column's extremes come from the cells it spans
  // and from the frames of the part-cells at its ends that could hold a
  // more extreme byte, so the tables are exactly those of a walk over every
  // frame; otherwise every frame is walked.
  void runRecording(OscModel& model, const PassGeometry& geometry, int64_t startFrame, const RecordingAccess& rec,
                    int rebuildId = -1);
  // The summary serves a pass of every channel whose columns span at least
  // kSummaryColumnFrames frames, when no laid-out channel needs every frame:
  // none in an averaging trace mode (its points are the mean pixel height)
  // or with a per-sample function, and no spike filter (the summary holds
  // the bytes as stored).
  bool canSummarise(const OscModel& model, const PassGeometry& geometry, const RecordingAccess& rec) const;
  bool summarised() const { return useSummary_; }  // the last pass read the summary

  // A pass in two halves, so that the reading can run on another thread:
  // computeColumns reads every column's extremes and sums (of a model of
  // its own, stopping early when cancel is set: false), adoptColumns takes
  // what another DrawPass computed and draws from it into this model, as
  // runRecording would have drawn. Channels with functions are not served.
  bool computeColumns(OscModel& model, const PassGeometry& geometry, int64_t startFrame, const RecordingAccess& rec,
                      const std::atomic<bool>* cancel);
  void adoptColumns(OscModel& model, const DrawPass& computed, const RecordingAccess& rec);

  // Scrolling a recording either way: the screen from newStartFrame drawn
  // exactly as a full pass from there would draw it. Columns whose frames
  // are the very frames of a column of the last pass take that column's
  // extremes and sums; only the others are read, from the summary or frame
  // by frame as a full pass would. Returns the number of columns reused.
  int64_t scrollTo(OscModel& model, int64_t newStartFrame, const RecordingAccess& rec);
  // Whether scrollTo can reuse anything for a move to newStartFrame: the
  // same geometry and layout, every channel built by the last pass, no
  // per-sample function (it needs every frame in order), at least 50 frames
  // per column and less than a screen's move.
  bool canScroll(const OscModel& model, const PassGeometry& geometry, int64_t newStartFrame) const;

  int64_t framesDrawn() const { return hasPass_ ? lastK_ + 1 : 0; }
  int64_t lastDrawnFrame() const { return origin_ + lastK_; }
  int64_t screenStartFrame() const { return screenStart_; }
  const PassGeometry& geometry() const { return geometry_; }
  int passCount() const { return passCount_; }
  void forget() { hasPass_ = false; }

 private:
  // What a column of one channel holds: everything its points and table
  // entries are made from.
  struct ColumnStats {
    uint8_t rawMin = 255, rawMax = 0;
    uint8_t firstRaw = 0;  // the byte of the column's first frame
    bool fresh = true;     // no frame yet
    int64_t ySum = 0;      // for the averaging trace modes
    int64_t yCount = 0;
  };
  // The open column of one channel.
  struct ChannelState : ColumnStats {
    bool active = false;   // laid out and built in this pass
    int byteIndex = -1;    // position of its byte in a frame; -1 for computed channels
    int64_t lastClosed = 0;
  };
  // What a channel's points depend on besides its bytes: a scroll reuses
  // columns only while these stay.
  struct ChannelLayout {
    int32_t baseY = 0, traceHeight = 0;
    uint8_t inverted = 0, traceMode = 0;
    int funcState = 0;
    bool operator==(const ChannelLayout&) const = default;
  };
  static ChannelLayout layoutOf(const OscModel& model, size_t position);

  bool beginChannel(OscModel& model, size_t i, int64_t firstColumn);
  void startChannels(OscModel& model, const uint8_t* firstFrame, int rebuildId);
  void walk(OscModel& model, const FrameChunkSource& source, int64_t firstK);
  void widen(OscModel& model, int64_t firstFrame, const uint8_t* frames, int64_t count);
  void beginFunction(OscModel& model, size_t position, bool restart);
  void firstPerSamplePoint(OscModel& model, int position, uint8_t raw);
  void askPerSampleFunction(OscModel& model, int position, int64_t firstFrame, const uint8_t* frames,
                            int64_t count);
  void addFunctionPoint(OscModel& model, int position, const DrawPassHooks::SampleAnswer& answer);
  struct ColumnHeights {
    int32_t yHigh, yLow;
    bool maxIsLow;  // the largest byte is drawn lowest
  };
  ColumnHeights heightsOf(const TChannelRecord& ch, const ChannelState& st, int32_t base) const;
  int columnPoints(const TChannelRecord& ch, const ChannelState& st, const ColumnHeights& h, int32_t column,
                   PolylinePoint out[2]) const;
  void storeColumns(TChannelRecord& ch, const ChannelState& st, int32_t yHigh, int64_t from, int64_t column) const;
  void closeColumn(OscModel& model, int64_t column);
  void closeChannelColumn(OscModel& model, size_t position, int64_t column);
  ColumnStats& statsAt(size_t position, int64_t column);
  void setUpChannels(OscModel& model, int rebuildId);
  bool layOutColumns(int64_t startFrame, int64_t dataFrames);
  void fillColumns(OscModel& model, int64_t fromColumn, int64_t toColumn, const RecordingAccess& rec);
  void walkColumnStats(OscModel& model, int64_t fromColumn, int64_t toColumn, const RecordingAccess& rec);
  void summariseColumnStats(int64_t fromColumn, int64_t toColumn, const RecordingAccess& rec);
  void widenByFrames(int64_t first, int64_t end, const RecordingAccess& rec);
  void widenByPartCell(int64_t first, int64_t end, int64_t cell, const RecordingAccess& rec);
  void drawFromStats(OscModel& model, const RecordingAccess& rec);
  void drawOpenColumn(OscModel& model, int position);
  void addPoint(OscModel& model, int position, int32_t x, int32_t y);
  void finish(OscModel& model);
  void shiftPicture(OscModel& model, int64_t shift);

  PassGeometry geometry_;
  bool hasPass_ = false;
  bool anyFlush_ = false;
  int passCount_ = 0;
  int64_t origin_ = 0;       // absolute frame of pass frame 0
  int64_t columnOffset_ = 0; // columns the picture was shifted since
  int64_t screenStart_ = 0;
  int64_t lastK_ = -1;       // last pass frame walked
  int64_t endK_ = 0;         // the pass stops after this frame
  int64_t openColumn_ = 0;   // column of lastK_
  int frameBytes_ = 0;
  std::vector<ChannelState> state_;
  bool allChannels_ = false;  // the last pass built every laid-out channel
  bool statsOnly_ = false;    // closing a column records it and draws nothing
  bool useSummary_ = false;   // columns are read from the summary
  bool columnsLaidOut_ = false;  // the last pass from stats had columns to fill
  const std::atomic<bool>* cancel_ = nullptr;  // set: stop reading
  std::vector<uint8_t> edgeFrames_;  // frames of part-cells
  std::vector<ChannelLayout> layouts_;  // by list position, as the last pass drew
  std::vector<ColumnStats> stats_;      // by list position x kMaxPlotColumns + plot column
};
