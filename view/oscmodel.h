// The state of one waveform view that is not a widget: its channel list,
// layout tables, markers and the open recording. The view widget wraps it;
// the command-line tool and the tests drive it without a window.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "recording/channels.h"
#include "recording/recformat.h"
#include "recording/samplestore.h"
#include "recording/summary.h"
#include "view/markers.h"
#include "view/multicast.h"

struct RecordingSource;

// The colours of input lines 1 to 8 (entry 0 unused) until the settings
// give others: the line palette of a new view, the channel table and the
// settings page start from it.
constexpr std::array<TColor, 9> kDefaultPalette = {clBlack, clLime,    clYellow, clRed,  clAqua,
                                                   clFuchsia, clSkyBlue, clBlue,   clWhite};

// One line of the channel list: its text is the channel's name.
struct ChannelLine {
  std::string name;  // UTF-8
  std::unique_ptr<TChannelRecord> rec;
};

// Modes of ReadRecording.
enum ReadMode : int {
  kShowRecording = 0,    // keep the file open and show it
  kHeaderOnly = 1,       // channels and markers only, then close
  kStreamRecording = 3,  // keep the file open for sequential block reads
};

class OscModel {
 public:
  OscModel();
  ~OscModel();
  OscModel(const OscModel&) = delete;
  OscModel& operator=(const OscModel&) = delete;

  // --- Geometry the model needs (published properties of the view) ---
  int32_t xofs = 10;
  int32_t yofs = 10;
  int32_t InfoPanelWidth = 50;
  int32_t spacebetween = 5;
  int32_t DefaultYAxisHeigth = 50;
  int32_t minchheight = 50;
  int32_t ScreenLengthMS = 1000;
  int32_t Width = 0;   // client size of the view, kept up to date by the widget
  int32_t Height = 0;
  TColor m1color = kDefaultBaseMarkerColorA;
  TColor m2color = kDefaultBaseMarkerColorB;
  bool OverlayMode = false;  // all channels share one band

  // --- Layout state ---
  std::array<TColor, 9> Palette = kDefaultPalette;  // entries 1..8: colours of the input lines
  // By channel id. Only the input lines 1..8 can be hidden; the entries of
  // every other id stay set, so a recorded channel of any id is laid out.
  std::array<uint8_t, 256> VisibleIds{};
  std::vector<int32_t> BaseY, OffsetA, OffsetB;  // by list position
  int32_t SelectedId = -1;
  int32_t LayoutTop = 0;

  // --- View state reset on every load ---
  bool paintingOn = true;
  bool timeAxisOn = true;
  int32_t rebuildChannel = -1;  // id of the only channel rebuilt, -1 = all
  int32_t readoutColumn = -1;
  std::vector<int32_t> blockRates;  // per-block rates of versions 0 and 100

  // --- Channels (operations by id act on the first match for reads, every match for writes) ---
  std::vector<ChannelLine> Channels;
  TChannelRecord* channelById(int id) const;
  TChannelRecord* channelAt(int position) const;
  int channelCount() const { return int(Channels.size()); }
  int positionOfId(int id) const;
  int idAt(int position) const;
  bool nameOfId(int id, std::string& name) const;  // false (name unchanged) when none
  void renameId(int id, const std::string& name);
  std::string idList() const;
  void setBandHeight(int id, int pixels);
  void setTraceHeight(int id, int pixels);
  void setTraceHeightAndRedraw(int id, int pixels);
  void setInverted(int id, bool inverted);
  bool isInverted(int id) const;
  void setFilter(int id, uint8_t threshold);
  uint8_t filterOf(int id) const;
  void setVisibleIds(const std::vector<int>& ids);
  void setVisible(int id, bool visible);
  bool isVisible(int id) const;
  bool isLaidOut(const TChannelRecord& ch) const;
  TChFunction* functionOf(int id) const;
  void addChannel(int id, const std::string& name, int32_t minValue, int32_t maxValue,
                  uint8_t rangeCode, int32_t typeCode, const std::string& comment);
  // A channel that a channel function computes: it has no byte in the
  // frames, so it goes after every stored channel and leaves the stored
  // channel count alone. White, 100 pixels high, 5 divisions of 1.0.
  TChannelRecord& addComputedChannel(int id, const std::string& name);
  // The default colour of the channel at a list position (what a channel
  // that is not an input line gets there).
  TColor positionColor(int position) const;
  void deleteChannel(int position);
  int32_t resetChannels(int32_t totalRate);
  static long double valueOf(uint8_t raw, int32_t minValue, int32_t maxValue);
  // The value of a raw code on the channel at a list position, Inverted
  // applied as for every value the view shows.
  long double valueAt(int position, uint8_t raw) const;
  std::string valueTextOf(int position, uint8_t raw) const;
  long double recordingDuration() const;

  // --- Layout of the bands ---
  // The layout step: every laid-out channel's BandTop, BandBottom and BaseY
  // from the band heights, offsets, visibility, LayoutTop and OverlayMode.
  // Runs whenever one of them changes and before every pass; painting only
  // reads the result.
  void computeBaseY();
  // 2 yofs + spacebetween + the stacked bands with their gaps.
  int32_t layoutHeight() const;
  // Where the bands end, counted from the view's top with nothing scrolled:
  // the height the view needs to show every band whole.
  int32_t bandsBottom() const;
  // The list position of the first laid-out channel whose band holds y, or -1.
  int channelPositionAt(int y) const;
  // The raw code under y on the channel at a list position:
  // v = (BaseY - y) x 255 div TraceHeight, the code drawn at that height.
  int rawLevelAt(int position, int y) const;

  // --- Redraw suspension ---
  void suspendRedraw() { ++suspendCount_; }
  void resumeRedraw() { if (suspendCount_ > 0) --suspendCount_; }
  bool redrawSuspended() const { return suspendCount_ > 0; }
  void redraw();  // runs onRedraw unless suspended

  // --- Markers ---
  std::vector<std::unique_ptr<TMarkerInfo>> Markers;
  std::vector<TMarkerAInfo*> baseMarkers;
  void deleteTimeMarker(TMarkerInfo* marker);
  // A time marker at a frame: number 1 for the first, else the largest + 1.
  TMarkerInfo& addTimeMarker(uint32_t frame, TColor color = clSkyBlue);
  // An amplitude marker on a channel (position: raw level, or pixel for a
  // vertical one); appended to the channel's AmpMarkers.
  TMarkerAInfo* addChannelMarker(int channelId, bool hidden, uint8_t orientation, int32_t position, TColor color,
                                 const std::string& name, int32_t value);
  void deleteChannelMarker(TMarkerAInfo* marker);
  // Where time markers are drawn: the screen the last pass showed. Every
  // marker's x and onScreen follow it (PlaceTimeMarkers), so painting and
  // the pointer read them without computing.
  struct ShownSpan {
    bool shown = false;  // a recording's screen was drawn
    int64_t position = 0;
    int64_t samplesPerScreen = 0;
    int32_t plotLeft = 0;
    int32_t plotWidth = 0;
  };
  void setShownSpan(const ShownSpan& span);
  const ShownSpan& Shown() const { return shown_; }
  void placeTimeMarkers();
  TMarkerAInfo* addBaseMarker(bool hidden, int32_t x, TColor color, const std::string& name);
  TMarkerAInfo* addBaseMarker(bool hidden, int32_t value, const TRect& hitRect, TColor color, const std::string& name);
  void removeBaseMarker(TMarkerAInfo* marker);  // out of the list, not freed
  bool hasBaseMarker(const TMarkerAInfo* marker) const;

  // --- The shown recording ---
  SampleStore store;
  bool showingFile() const { return showingFile_; }
  bool showingLive() const { return showingLive_; }
  const std::string& filename() const { return filename_; }
  uint32_t filelen = 0;
  // Frames per second: the recording's rate, set when it is read. The live
  // modes set their own: resetChannels the oscilloscope's scan rate,
  // setLiveRate the motor tester's display, whose every frame is one scan
  // of the cycle.
  int32_t freq() const { return freq_; }
  void setLiveRate(int32_t framesPerSecond) { freq_ = framesPerSecond; }
  int32_t freqDiv = 0;
  int storedChannelCount = 0;           // N, bytes per frame
  // The extremes of the shown recording per run of frames, once built (the
  // widget builds it off the GUI thread after opening); passes over long
  // spans read it instead of every frame. Dropped with the recording.
  std::shared_ptr<const MinMaxSummary> summary;
  // Takes a summary built of the shown recording; the damaged blocks it came
  // across are reported as the display reports one (once each).
  void takeSummary(std::shared_ptr<const MinMaxSummary> summary);

  // --- Live data: the frames a live view may draw and measure ---
  // Frames are numbered as the pass numbers them. In order, frame f lies at
  // LiveBuffer + (f - liveFirst) x N; in a ring of liveRingFrames frames
  // (the rolling strip) at ring frame f mod liveRingFrames. Only the
  // liveCount frames from liveFirst are held; nothing outside is read.
  const uint8_t* LiveBuffer = nullptr;
  int64_t liveFirst = 0;
  int64_t liveCount = 0;
  int64_t liveRingFrames = 0;
  void setLiveFrames(const uint8_t* buffer, int64_t first, int64_t count, int64_t ringFrames = 0);
  // The bytes of live frame f and how many frames follow it in memory
  // (run >= 1), or nullptr when the frame is not held.
  const uint8_t* liveRun(int64_t frame, int64_t& run) const;

  // Reads a recording (see ReadMode). Throws RecordingError; the view is then
  // left empty.
  void readRecording(const std::string& path, int mode, int64_t startPosition = 0);
  // Closes the shown recording and frees the channels.
  void Close();
  // Resets the view for a load in the given mode.
  void resetForLoad(int mode);
  // Raw byte of stored channel k in frame p; 0 for a frame that is not
  // held (past a recording's data, outside the live frames).
  uint8_t rawSample(uint64_t frame, int channel, bool filtered = false);
  // Positions the sequential reads at the block holding frame p; returns the
  // byte offset of the frame inside that block.
  int64_t seekToFrame(uint64_t frame);

  // The stored channels' descriptors and the markers as a writer needs them.
  std::vector<ChannelDescriptor> storedDescriptors() const;
  std::vector<StoredMarker> storedMarkers() const;
  // Writes the shown recording, whole or between two frames (both 0 = whole),
  // or every frame as text. Throws RecordingError; SourceRecordingError when
  // the fault lies in the shown recording rather than in the file written.
  // Markers that do not fit in the file are announced through onmessage
  // before anything is written.
  void writeRecording(const std::string& path, bool asText, uint64_t first, uint64_t second,
                      bool spikeFilter = false);
  // Writes the whole shown recording compressed (version 251). Errors as above.
  void writeCompressedRecording(const std::string& path);

  // --- Events ---
  std::function<void(uint8_t chnum, const std::string& chname, uint8_t voltage,
                     const std::string& comment, int32_t datatype)>
      onreadfile;
  std::function<void(TMarkerInfo& marker)> onaddmarker;
  std::function<void(TMarkerInfo& marker)> ondeletemarker;
  // A message for the user (the view shows it in a message box).
  std::function<void(const std::string& text)> onmessage;
  // Hooks the widget fills: the draw pass, resizing its bitmaps, and showing
  // a freshly loaded recording from a start frame.
  std::function<void()> onRedraw;
  std::function<void()> onResizeBitmaps;
  std::function<void(int64_t startPosition)> onShowLoaded;
  // The channel list is about to be dropped (a load, closing): whatever
  // points into the channels (the channel functions) lets go of them.
  Multicast<> onDropChannels;

 private:
  int32_t freq_ = 0;
  void ensureLayoutTables();
  void countStoredChannels();
  void updateSpikeFilter();
  TColor defaultColor(int id, int position) const;
  void addChannelFromDescriptor(const ChannelDescriptor& d, int version);
  void createBaseMarkers();
  RecordingSource sourceForWriting();
  void reportBadBlock(int64_t block);
  template <typename Visit>
  int32_t stackBands(Visit visit) const;

  int suspendCount_ = 0;
  bool showingFile_ = false;
  bool showingLive_ = false;
  std::string filename_;
  std::vector<std::unique_ptr<TMarkerAInfo>> baseMarkerStore_;
  ShownSpan shown_;
};

// The message shown once for a block that failed to decompress.
std::string badBlockMessage(int64_t block);
// The message shown when a recording's file holds fewer frames than its
// header says.
std::string cutRecordingMessage(uint32_t framesPresent, uint32_t framesClaimed);
