// ToscDrawWindow: the waveform view. Stacked traces of one recording (or of
// the live data of the oscilloscope and the motor tester) against a common
// time axis. The widget owns its OscModel (channels, layout, the open
// recording) and a DrawPass (the column maths); it positions, draws and
// decorates. Everything it draws is computed by those two, so tests drive
// them without a window.
#pragma once
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "view/drawpass.h"
#include "view/functioncanvas.h"
#include "view/meter.h"
#include "view/multicast.h"
#include "view/oscmodel.h"
#include "view/passjob.h"
#include "view/pulsereadout.h"
#include "view/summarytask.h"
#include "view/timeaxis.h"
#include "view/ui/overlays.h"

class QPainter;

class ToscDrawWindow : public QWidget {
  Q_OBJECT

 public:
  explicit ToscDrawWindow(QWidget* parent = nullptr);
  ~ToscDrawWindow() override;

  OscModel model;
  DrawPass pass;
  // Where derived traces draw during a pass: the trace picture, within the
  // plot. The channel functions attached to this view (ViewFunctions, kept
  // by the view's owner) draw here.
  FunctionCanvas* functionCanvas() const { return functionCanvas_.get(); }
  // The overlay objects (measuring frames): they see every pointer and key
  // message first, and are drawn over the traces.
  OverlayObjects Overlays{*this};

  // --- Published properties ---
  int64_t position() const { return position_; }
  void setPosition(int64_t p);
  uint32_t filelen() const { return model.filelen; }
  const std::string& filename() const { return model.filename(); }
  int32_t freq() const { return model.freq(); }
  int32_t freqDiv() const { return model.freqDiv; }
  int32_t ScreenLengthMS() const { return model.ScreenLengthMS; }
  void setScreenLengthMS(int32_t milliseconds);
  int32_t previousScreenLengthMS() const { return previousScreenLengthMS_; }
  int32_t BeginTimeMS = 0;
  long double beginSeconds() const { return beginSeconds_; }  // exact time of position
  int32_t TicksTime = 1000;
  bool ShowHorAxis() const { return showHorAxis_; }
  void setShowHorAxis(bool on);
  bool TrackMVoltage = false;
  bool ScaleWithWindow = false;
  // Modes of the pointer: zoom rectangle, adding time markers by double
  // click, meter. Switching one on leaves the others that exclude it.
  bool ZoomMode() const { return zoomMode_; }
  void setZoomMode(bool on);
  bool AddMarkerMode() const { return addMarkerMode_; }
  void setAddMarkerMode(bool on);
  bool metermode() const { return meterState_ != MeterOff; }
  void setMetermode(bool on);
  // The meter's box of readings beside the pointer; a tool that only picks
  // a level with the meter switches it off.
  bool meterReadoutShown = true;
  bool measuring() const { return meterState_ == MeterMeasuring; }
  bool BaseMarkersVisible() const { return baseMarkersVisible_; }
  void setBaseMarkersVisible(bool on);
  TColor m1color() const { return model.m1color; }
  TColor m2color() const { return model.m2color; }
  void setM1color(TColor color);
  void setM2color(TColor color);
  TColor backgroundColor = clBlack;
  TColor axisLabelColor = clGray;    // first text colour: the time labels, the band ends' values
  TColor secondTextColor = clWhite;  // the time axis and the zero lines with their label

  // --- Published events ---
  // The main window, the marker list, the zoom windows and the analysis
  // windows follow the position, the markers and the selection: these take
  // any number of listeners.
  Multicast<> onChangePosition, onhandmove, onHmarkerMoved, onVmarkerMoved, onsetselected, onUpdateAxis;
  // While the summary of a shown recording is built after opening: per
  // mille of it done; -1 once it is done (or given up).
  Multicast<int> onSummaryProgress;
  std::function<void()> onnchheight;
  std::function<void(int64_t frames)> onMoveDXCapture;             // frames moved by the last drag step
  std::function<void(const TMarkerInfo* marker)> onmouseonmarker;  // nullptr: none under the pointer
  std::function<void(int delta)> onWMWeel;
  std::function<void(QPainter& canvas)> ondrawaxis;
  // The zoom rectangle: its rectangle, the new first frame, the new time per
  // screen in ms, the channel under it, the channel's height, the key state
  // (bit value 8 = Ctrl).
  std::function<void(const QRect& zrect, int64_t bpos, int32_t rlen, uint8_t channle, int32_t cheigth, int keys)>
      onzoom;
  // Meter mode's readings: mode, channel position, raw level and its value.
  // Called as the pointer moves while measuring (mode 1) and when the
  // button is released (mode 0).
  std::function<void(uint8_t mode, int32_t channle, uint8_t val, double vale)> metercallback;
  // The right button released.
  std::function<void(QMouseEvent* event)> onmouseup;
  std::function<void()> OnDblClick;
  // The channel drawing hook: canvas, list position, band bottom, band top.
  std::function<void(QPainter& canvas, int position, int bandBottom, int bandTop)> onDrawChannel;

  // --- Time base ---
  int64_t samplesPerScreen() const;
  int64_t scrollMaximum() const;
  int64_t samplesPerPixel() const;
  int32_t plotLeft() const { return model.xofs + model.InfoPanelWidth; }
  int32_t plotWidth() const;

  // --- Layout and selection ---
  void redraw();
  void redrawChannel();
  void selectChannel(int id);
  void selectPreviousChannel();
  void setLayoutTop(int32_t top);
  void autoSizeChannels();
  void fitChannel(int id, double factor);
  void acceptHeight() { referenceHeight_ = height(); }
  int32_t layoutHeight() const { return model.layoutHeight(); }
  int hitChannel(int y) const;
  bool OverlayMode() const { return model.OverlayMode; }
  // In overlay mode a key of the channels' colours and names at the top
  // left; off where the owner draws its own key.
  bool showOverlayLegend = true;
  void setOverlayMode(bool on);

  // --- Loading ---
  // Reads a recording (modes as OscModel::readRecording). Throws RecordingError.
  void readRecording(const std::string& path, int mode, int64_t startPosition = 0);
  void closeRecording();
  // A recording of at least this many frames gets a summary after opening;
  // a shorter one is read whole faster than a summary is built.
  static constexpr int64_t kSummaryFromFrames = kSummaryColumnFrames * 2000;
  bool buildingSummary() const { return summaryTask_.running(); }
  // A pass over a recording that reads at least this many bytes (and no
  // summary can spare) reads on another thread; the picture shown stays
  // until it is done. -1: about 50 ms of reading (PassJob::SlowBytes).
  int64_t slowPassBytes = -1;
  bool passPending() const { return passJob_.pending(); }
  // Live data: `frames` frames from `first`, every frame moved right by
  // `shiftFrames` frames (a fraction included), so that a triggered screen
  // shows its edge where the loop wants it. The shift is kept in frames: a
  // resize keeps the edge at the same time on the screen.
  void showLiveFrames(const uint8_t* first, int64_t frames, double shiftFrames);
  double liveShiftFrames() const { return liveShiftFrames_; }

  // --- Rolling display (live data) ---
  // The loop writes frames into a ring of rollRingBytes at the start of
  // LiveBuffer: RollEnd is where the next frame goes, RollStart the oldest
  // frame once the ring has wrapped (RollWrapped). Nothing is drawn while
  // both are 0.
  bool rollMode = false;
  int64_t RollStart = 0;
  int64_t RollEnd = 0;
  bool RollWrapped = false;
  int64_t rollRingBytes = 0;
  // The ring the strip is read from. A new ring holds no frames until the
  // strip is drawn from it.
  void setRollRing(const uint8_t* ring, int64_t ringBytes);
  // Draws what arrived since the last roll drawing: the picture moves left by
  // the columns the new frames fill and only they are drawn.
  void rollRedraw();
  void rollReset();

  // The oscilloscope's trigger level: a dashed line at the code's height
  // across the band of the channel with this id, with a marker at its right
  // end. -1: none.
  void setTriggerLevelLine(int channelId, int code);
  int triggerLineChannel() const { return triggerLineId_; }
  int triggerLineCode() const { return triggerLineCode_; }
  // The y of the trigger line, or -1 when none is shown.
  int triggerLineY() const;

  // --- Readout at the pointer ---
  void moveReadout(int x);
  int readoutColumn() const { return model.readoutColumn; }

  // --- What the last pass measured (painting draws it) ---
  // The pulse readout of the channel at a list position, or nullptr when
  // its readout is off.
  const PulseReadout* pulseReadoutOf(int position) const;
  // Measures every pulse readout over the frames shown; runs after every
  // pass and when a readout is switched on.
  void measurePulseReadouts();
  // The reading of meter mode at the pointer (channel -1 when none).
  const MeterReading& meterReadingNow() const { return meterReading_; }
  // The time axis's ticks and where their labels go: right of the tick,
  // or left of it where the text would leave the view; an empty rectangle
  // where the label would run into the one before it.
  struct AxisLabel {
    TimeAxisTick tick;
    QRect rect;
  };
  std::vector<AxisLabel> timeAxisLabels() const;
  // The font of a pulse readout whose lines are `lineHeight` pixels high:
  // its whole line height, leading included, fits.
  static QFont pulseReadoutFont(int lineHeight);

  // The composed picture as the screen shows it (for pictures and tests).
  QImage picture();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  PassGeometry currentGeometry() const;
  FrameChunkSource liveFramesFrom(int64_t frame, int64_t endFrame);
  void rollFullPass();
  void fullPass();
  bool scrollPass();
  void afterPass();
  void resizeImages();
  void applyScaleWithWindow();
  void updateBeginTime();
  int32_t passRate();
  void compose(QPainter& painter);
  void drawDecorations(QPainter& painter);
  void drawTimeAxis(QPainter& painter, std::vector<int32_t>& tickXs);
  TimeAxisInput timeAxisInput() const;
  void drawChannelBand(QPainter& painter, int position, int32_t bandTop, const std::vector<int32_t>& tickXs);
  void drawHorizontalGrid(QPainter& painter, const TChannelRecord& ch, int position, int32_t bandTop);
  void drawOverlayLegend(QPainter& painter);
  void drawPulseReadout(QPainter& painter, int position);
  void drawTriggerLine(QPainter& painter);
  void drawPointerReadout(QPainter& painter);
  void drawSelectionFrame(QPainter& painter);
  // Markers.
  void drawTimeMarkers(QPainter& painter);
  void drawAmpMarkers(QPainter& painter, const std::vector<TMarkerAInfo*>& markers, int position, int top, int bottom);
  TMarkerAInfo* markerAt(QPoint point, QPoint& anchor);
  TMarkerInfo* timeMarkerAt(QPoint point, bool circleOnly) const;
  // Pointer.
  void leftPress(QMouseEvent* event);
  void leftRelease(QMouseEvent* event);
  void handMoveTo(QPoint point, Qt::KeyboardModifiers keys);
  void dragEdge(int y, Qt::KeyboardModifiers keys);
  void dragAxis(int y);
  void dragMarker(QPoint point);
  void finishZoom(Qt::MouseButtons buttons, Qt::KeyboardModifiers keys);
  void measureAt(QPoint point);
  void finishMeter(QPoint point, Qt::KeyboardModifiers keys);
  void drawInteraction(QPainter& painter);
  void drawMeter(QPainter& painter);
  void updateCursor(QPoint point);

  void checkSummary();
  bool startPassJob(const PassGeometry& geometry);
  bool readsLong(const PassGeometry& geometry, int64_t frames);
  bool expectedSlow(const PassGeometry& geometry);
  void adoptPassJob();

  PassJob passJob_;

  SummaryTask summaryTask_;
  QTimer summaryTimer_;
  int64_t position_ = 0;
  long double beginSeconds_ = 0;
  long double drawnBeginSeconds_ = 0;  // of the screen the traces show (the time axis follows it)
  int triggerLineId_ = -1;
  int triggerLineCode_ = 0;
  int32_t previousScreenLengthMS_ = 1000;
  double liveShiftFrames_ = 0;
  bool spanChanged_ = true;
  bool showHorAxis_ = false;
  bool baseMarkersVisible_ = false;
  int referenceHeight_ = -1;
  bool rollDrawn_ = false;
  int64_t rollLastEnd_ = 0;    // ring byte position drawn last
  int64_t rollFramesEnd_ = 0;  // frames that have arrived in all, up to the last drawing
  QSize imageSize_;
  QImage traceImage_;
  std::unique_ptr<FunctionCanvas> functionCanvas_;
  bool haveImages_ = false;
  std::vector<PulseReadout> pulseReadouts_;  // by list position; empty lines: readout off
  std::vector<bool> pulseMeasured_;

  // Pointer state.
  enum MeterState { MeterOff, MeterArmed, MeterMeasuring };
  bool zoomMode_ = false;
  bool addMarkerMode_ = false;
  MeterState meterState_ = MeterOff;
  bool handMoving_ = false;
  QPoint pressPoint_;
  QPoint lastPoint_;
  int edgeDrag_ = -1;  // list position of the channel whose bottom edge is dragged
  int axisDrag_ = -1;  // list position of the channel whose axis line is dragged
  int zoomState_ = 0;  // 0 none, 1 started, 2 dragged
  QPoint zoomFirst_, zoomSecond_;
  QPoint meterStart_, meterPoint_;
  MeterReading meterReading_;
  TMarkerAInfo* draggedMarker_ = nullptr;
  int draggedMarkerChannel_ = -1;  // list position, -1 for a base marker
  QPoint grabOffset_;
  bool readoutActive_ = false;
  bool inMove_ = false;
};
