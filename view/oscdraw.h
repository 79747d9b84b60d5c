// ToscDrawWindow: the waveform view. Stacked traces of one recording (or of
// the live data of the oscilloscope and the motor tester) against a common
// time axis. The widget owns its OscModel (channels, layout, the open
// recording) and a DrawPass (the column maths); it positions, draws and
// decorates. Everything it draws is computed by those two, so tests drive
// them without a window.
#pragma once
#include <QImage>
#include <QWidget>
#include <functional>

#include "recording/oscmodel.h"
#include "view/drawpass.h"

class QPainter;

class ToscDrawWindow : public QWidget {
  Q_OBJECT

 public:
  explicit ToscDrawWindow(QWidget* parent = nullptr);
  ~ToscDrawWindow() override;

  OscModel model;
  DrawPass pass;

  // --- Published properties ---
  int64_t position() const { return position_; }
  void setPosition(int64_t p);
  uint32_t filelen() const { return model.filelen; }
  const std::string& filename() const { return model.filename(); }
  int32_t freq() const { return model.freq; }
  int32_t freqDiv() const { return model.freqDiv; }
  int32_t ScreenLengthMS() const { return model.ScreenLengthMS; }
  void setScreenLengthMS(int32_t milliseconds);
  int32_t PreviousScreenLengthMS() const { return previousScreenLengthMS_; }
  int32_t BeginTimeMS = 0;
  int32_t TicksTime = 1000;
  bool ShowHorAxis() const { return showHorAxis_; }
  void setShowHorAxis(bool on);
  bool TrackMVoltage = false;
  bool ScaleWithWindow = false;
  bool ZoomMode = false;
  bool AddMarkerMode = false;
  bool metermode = false;
  bool BaseMarkersVisible() const { return baseMarkersVisible_; }
  void setBaseMarkersVisible(bool on);
  TColor m1color() const { return model.m1color; }
  TColor m2color() const { return model.m2color; }
  void setM1color(TColor color);
  void setM2color(TColor color);
  TColor BackgroundColor = clBlack;
  TColor AxisLabelColor = clGray;

  // --- Published events ---
  std::function<void()> onChangePosition, onHmarkerMoved, onVmarkerMoved, onhandmove, onMoveDXCapture,
      ondeletemarker, onmouseonmarker, onUpdateAxis, onnchheight, onsetselected, onWMWeel;
  std::function<void(QPainter& canvas)> ondrawaxis;
  // The zoom rectangle: its rectangle, the new first frame, the new time per
  // screen in ms, the channel under it, the channel's height, the key state
  // (bit value 8 = Ctrl).
  std::function<void(const QRect& zrect, int64_t bpos, int32_t rlen, uint8_t channle, int32_t cheigth, int keys)>
      onzoom;
  // Meter mode's readings: mode, channel position, raw level and its value.
  std::function<void(uint8_t mode, int32_t channle, uint8_t val, double vale)> metercallback;
  std::function<void(QMouseEvent* event)> onmouseup;
  std::function<void()> OnDblClick;
  // The channel drawing hook: canvas, list position, band bottom, band top.
  std::function<void(QPainter& canvas, int position, int bandBottom, int bandTop)> onDrawChannel;
  // Overlay objects drawn behind and in front of the traces.
  std::function<void(QPainter& canvas)> onDrawOverlaysBehind, onDrawOverlaysInFront;
  // Amplitude and time markers.
  std::function<void(QPainter& canvas)> onDrawBaseMarkers, onDrawTimeMarkers;
  std::function<void(QPainter& canvas, int position)> onDrawAmpMarkers;

  // --- Time base ---
  int64_t samplesPerScreen() const;
  int64_t scrollMaximum() const;
  int64_t samplesPerPixel() const;
  int32_t plotLeft() const { return model.xofs + model.InfoPanelWidth; }
  int32_t plotWidth() const;

  // --- Layout and selection ---
  void Redraw();
  void RedrawChannel();
  void SelectChannel(int id);
  void SelectPreviousChannel();
  void SetLayoutTop(int32_t top);
  void AutoSizeChannels();
  void FitChannel(int id, double factor);
  void AcceptHeight() { referenceHeight_ = height(); }
  int32_t LayoutHeight() const;
  int HitChannel(int y) const;
  bool OverlayMode() const { return model.OverlayMode; }
  void setOverlayMode(bool on);

  // --- Loading ---
  // Reads a recording (modes as OscModel::ReadRecording). Throws RecordingError.
  void ReadRecording(const std::string& path, int mode, int64_t startPosition = 0);
  void CloseRecording();
  // Live data: frames in LiveBuffer that a pass may draw.
  int64_t LiveFrames = 0;
  // Sub-frame phase of the live modes (see PassGeometry::phase).
  int64_t LivePhase = 0;

  // --- Rolling display (live data) ---
  // The loop writes frames into a ring of RollRingBytes at the start of
  // LiveBuffer: RollEnd is where the next frame goes, RollStart the oldest
  // frame once the ring has wrapped (RollWrapped). Nothing is drawn while
  // both are 0.
  bool RollMode = false;
  int64_t RollStart = 0;
  int64_t RollEnd = 0;
  bool RollWrapped = false;
  int64_t RollRingBytes = 0;
  // Draws what arrived since the last roll drawing: the picture moves left by
  // the columns the new frames fill and only they are drawn.
  void RollRedraw();
  void RollReset();

  // --- Readout at the pointer ---
  void MoveReadout(int x);
  int ReadoutColumn() const { return readoutColumn_; }

  // The composed picture as the screen shows it (for pictures and tests).
  QImage picture();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  PassGeometry currentGeometry() const;
  FrameChunkSource liveFrames();
  FrameChunkSource ringFramesFrom(int64_t frame, int64_t endFrame);
  void rollFullPass();
  void fullPass();
  bool scrollPass();
  void resizeImages();
  void applyScaleWithWindow();
  void updateBeginTime();
  int32_t passRate();
  void compose(QPainter& painter);
  void drawDecorations(QPainter& painter);
  void drawTimeAxis(QPainter& painter, std::vector<int32_t>& tickXs);
  void drawChannelBand(QPainter& painter, int position, int32_t bandTop, const std::vector<int32_t>& tickXs);
  void drawHorizontalGrid(QPainter& painter, const TChannelRecord& ch, int position, int32_t bandTop);
  void drawOverlayLegend(QPainter& painter);
  void drawPulseReadout(QPainter& painter, int position);
  void drawPointerReadout(QPainter& painter);
  void drawSelectionFrame(QPainter& painter);

  int64_t position_ = 0;
  int64_t previousPosition_ = 0;
  int32_t previousScreenLengthMS_ = 1000;
  bool spanChanged_ = true;
  bool showHorAxis_ = false;
  bool baseMarkersVisible_ = false;
  int referenceHeight_ = -1;
  bool rollDrawn_ = false;
  int64_t rollLastEnd_ = 0;     // ring byte position drawn last
  int64_t rollFramesEnd_ = 0;   // frames that have arrived in all, up to the last drawing
  int readoutColumn_ = -1;
  QSize imageSize_;
  QImage traceImage_;
  QImage cleanCopy_;
  QImage readoutStrip_;
  bool haveImages_ = false;
};
