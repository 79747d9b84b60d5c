/*
 * Draws the waveform widget. A DrawPass paints the traces into an off-screen trace image through
 * onPolyline, and each paint copies that image and draws the axis, bands, readouts and overlays
 * over it. Redraws go through the model, whose onRedraw runs fullPass. A position change first
 * tries scrollPass, which continues the last pass when the screen moves forward by less than a
 * screen, and the roll display continues passes from a ring of live frames. The store's sequential
 * cursor is saved around every pass that reads the recording and restored after it. Band tops and
 * bottoms are set while the decorations are painted.
 */
#include "view/oscdraw.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "recording/formatfloat.h"
#include "view/pulsereadout.h"
#include "view/qtpaint.h"
#include "view/timeaxis.h"

namespace {

QFont arial7() { return ArialFont(7); }

// nearbyint follows the current rounding mode, which rounds ties to even by default: 2.5 gives 2
// and 3.5 gives 4.
int64_t roundHalfEven(long double v) { return int64_t(std::nearbyint(v)); }

// Delphi's "%2f": at least two characters, two decimals.
QString formatScale(double scale) { return QString::asprintf("%2.2f", scale); }

}  // namespace

ToscDrawWindow::ToscDrawWindow(QWidget* parent) : QWidget(parent) {
  // Every paint covers the whole widget with the trace image or a fill, so Qt need not clear it
  // first. Mouse tracking delivers move events even when no button is held.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  model.onRedraw = [this] { fullPass(); };
  model.onResizeBitmaps = [this] { resizeImages(); };
  // Forgetting the pass keeps scrollPass from reusing columns of whatever was shown before.
  model.onShowLoaded = [this](int64_t start) {
    pass.forget();
    position_ = -1;
    setPosition(start);
    update();
  };
  // Polylines go straight into the trace image in the colour the pass gives; the channel position
  // is not used.
  pass.onPolyline = [this](int position, const PolylinePoint* points, int count, TColor color) {
    (void)position;
    QPainter painter(&traceImage_);
    painter.setPen(ToQColor(color));
    std::vector<QPoint> line(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) line[size_t(i)] = QPoint(points[i].x, points[i].y);
    painter.drawPolyline(line.data(), count);
  };
}

ToscDrawWindow::~ToscDrawWindow() = default;

// --- Time base ---

int32_t ToscDrawWindow::plotWidth() const { return plotWidthFor(width(), model.xofs, model.InfoPanelWidth); }

// Truncated: 22050 Hz over 333 ms gives 7342 frames.
int64_t ToscDrawWindow::samplesPerScreen() const { return int64_t(model.freq) * model.ScreenLengthMS / 1000; }

int64_t ToscDrawWindow::scrollMaximum() const {
  if (model.Channels.empty()) return 0;
  const int64_t screen = samplesPerScreen();
  // This is the last start that still fills a screen. A recording shorter than a screen can only
  // start at 0.
  return int64_t(model.filelen) > screen ? int64_t(model.filelen) - screen : 0;
}

int64_t ToscDrawWindow::samplesPerPixel() const {
  const int32_t w = plotWidth();
  if (w <= 0) return 0;
  // A 1000 ms screen at 1000 Hz over 400 columns gives 2.5 frames per column, which rounds to 2.
  return roundHalfEven((long double)model.ScreenLengthMS / 1000 * model.freq / w);
}

void ToscDrawWindow::setScreenLengthMS(int32_t milliseconds) {
  // Nothing is redrawn here. spanChanged_ stops scrollPass from reusing columns laid out for the
  // old span until the next full pass clears it.
  previousScreenLengthMS_ = model.ScreenLengthMS;
  model.ScreenLengthMS = milliseconds;
  spanChanged_ = true;
}

// --- Positioning ---

int32_t ToscDrawWindow::passRate() {
  // Recordings whose blocks carry a rate prefix draw at the rate of the block holding the screen's
  // start, once updateBeginTime has read that rate. In every other case the model's rate is used.
  if (!model.ShowingFile() || !layoutOf(model.store.version()).hasRatePrefix) return model.freq;
  const int64_t block = model.store.samplesPerBlock() > 0 ? position_ / model.store.samplesPerBlock() : 0;
  return block < int64_t(model.BlockRates.size()) ? model.BlockRates[size_t(block)] : model.freq;
}

void ToscDrawWindow::updateBeginTime() {
  SampleStore& store = model.store;
  const int64_t spb = store.samplesPerBlock();
  if (!layoutOf(store.version()).hasRatePrefix) {
    // For fixed-rate versions the frames are divided by the rate and rounded to whole
    // milliseconds; with no rate the time is 0.
    BeginTimeMS = model.freq > 0 ? int32_t(roundHalfEven((long double)position_ / model.freq * 1000)) : 0;
    return;
  }
  // Versions whose blocks carry their own rate: the time of a frame is the
  // sum of the whole blocks before it at their rates, plus the part of its
  // own block. Rates are read once and kept.
  const int64_t block = spb > 0 ? position_ / spb : 0;
  // A zero rate read for block 0 is replaced by the prefix of block 1.
  while (int64_t(model.BlockRates.size()) <= block) {
    model.BlockRates.push_back(store.blockRatePrefix(int64_t(model.BlockRates.size())));
    if (model.BlockRates.size() == 1 && model.BlockRates[0] == 0) model.BlockRates[0] = store.blockRatePrefix(1);
  }
  // With no usable first rate, BeginTimeMS keeps its previous value.
  if (model.BlockRates.empty() || model.BlockRates[0] <= 0) return;
  long double ms = 0;
  for (int64_t b = 0; b < block; ++b) {
    // A block with no rate of its own counts at block 0's rate.
    const int32_t rate = model.BlockRates[size_t(b)] > 0 ? model.BlockRates[size_t(b)] : model.BlockRates[0];
    ms += (long double)spb * 1000 / rate;
  }
  const int32_t rate = model.BlockRates[size_t(block)] > 0 ? model.BlockRates[size_t(block)] : model.BlockRates[0];
  // With 1000 frames per block at 1000 Hz and then 2000 Hz, frame 1500 lies at 1000 + 500 * 1000 /
  // 2000 = 1250 ms.
  ms += (long double)(position_ % spb) * 1000 / rate;
  BeginTimeMS = int32_t(roundHalfEven(ms));
}

void ToscDrawWindow::setPosition(int64_t p) {
  if (!model.ShowingFile()) {
    // In the live modes the position is only kept non-negative; there is no clamp and no redraw.
    position_ = std::max<int64_t>(0, p);
    return;
  }
  position_ = std::clamp<int64_t>(p, 0, scrollMaximum());
  // updateBeginTime runs before any pass because it fills the block rates that passRate looks up.
  updateBeginTime();
  if (!scrollPass()) fullPass();
  if (onChangePosition) onChangePosition();
}

// --- Frame sources ---

FrameChunkSource ToscDrawWindow::liveFrames() {
  bool delivered = false;
  // The live buffer is handed out once, as one chunk. The lambda's own copy of delivered makes
  // every later call report the end.
  return [this, delivered](const uint8_t*& frames, int64_t& count) mutable {
    if (delivered || !model.LiveBuffer || LiveFrames <= 0) return false;
    delivered = true;
    frames = model.LiveBuffer;
    count = LiveFrames;
    return true;
  };
}

PassGeometry ToscDrawWindow::currentGeometry() const {
  PassGeometry g;
  g.plotLeft = plotLeft();
  g.plotWidth = plotWidth();
  g.screenLengthMS = model.ScreenLengthMS;
  g.rate = model.freq;
  // Only the live modes are shifted by LivePhase; a recording always starts on a whole frame.
  g.phase = model.ShowingLive() ? LivePhase : 0;
  return g;
}

// --- The pass ---

void ToscDrawWindow::resizeImages() {
  // At least 1x1, so a zero-sized widget still gets a valid image.
  const QSize size = this->size().expandedTo(QSize(1, 1));
  traceImage_ = QImage(size, QImage::Format_RGB32);
  traceImage_.fill(ToQColor(BackgroundColor));
  imageSize_ = size;
  haveImages_ = true;
}

void ToscDrawWindow::applyScaleWithWindow() {
  const int h = height();
  // The layout scales by the new height over the height of the last full pass, so a 300-pixel view
  // grown to 450 multiplies bands, offsets and trace heights by 1.5. An unchanged or unknown
  // height leaves the layout alone.
  if (!ScaleWithWindow || h <= 0 || referenceHeight_ <= 0 || h == referenceHeight_) return;
  const double factor = double(h) / referenceHeight_;
  for (size_t i = 0; i < model.Channels.size(); ++i) {
    TChannelRecord& ch = *model.Channels[i].rec;
    ch.BandHeight = int32_t(std::nearbyint(ch.BandHeight * factor));
    model.OffsetA[i] = int32_t(std::nearbyint(model.OffsetA[i] * factor));
    model.OffsetB[i] = int32_t(std::nearbyint(model.OffsetB[i] * factor));
    ch.TraceHeight = int32_t(std::nearbyint(ch.TraceHeight * factor));
    ch.RebuildYLookup();
  }
}

// Frames [frame, endFrame) of the roll, read from the ring: frame f lies at
// ring frame f mod (frames in the ring).
FrameChunkSource ToscDrawWindow::ringFramesFrom(int64_t frame, int64_t endFrame) {
  const int n = std::max(1, model.StoredChannelCount);
  // This is the ring's capacity in whole frames of n stored bytes each.
  const int64_t ringFrames = RollRingBytes / n;
  return [this, frame, endFrame, n, ringFrames](const uint8_t*& frames, int64_t& count) mutable {
    if (frame >= endFrame || ringFrames <= 0 || !model.LiveBuffer) return false;
    const int64_t at = frame % ringFrames;
    // A chunk never crosses the ring's end. With 1000 ring frames, frames [990, 1010) come as ten
    // from ring frame 990 and then ten from ring frame 0.
    count = std::min(endFrame - frame, ringFrames - at);
    frames = model.LiveBuffer + at * n;
    frame += count;
    return true;
  };
}

void ToscDrawWindow::RollReset() {
  rollDrawn_ = false;
  rollLastEnd_ = 0;
  rollFramesEnd_ = 0;
}

void ToscDrawWindow::rollFullPass() {
  const int n = std::max(1, model.StoredChannelCount);
  const int64_t ringFrames = RollRingBytes / n;
  // Before the ring wraps it holds RollEnd / n frames, and after that a full ring. The pass starts
  // at the oldest of them, so frame numbers keep counting across wraps.
  const int64_t inRing = RollWrapped ? ringFrames : RollEnd / n;
  const int64_t oldest = rollFramesEnd_ - inRing;
  pass.run(model, currentGeometry(), oldest, ringFramesFrom(oldest, rollFramesEnd_), model.RebuildChannel);
  rollDrawn_ = true;
}

void ToscDrawWindow::RollRedraw() {
  if (RollStart == 0 && RollEnd == 0) return;
  if (model.RedrawSuspended() || !model.LiveBuffer || RollRingBytes <= 0) return;
  const int n = std::max(1, model.StoredChannelCount);
  // Frames that arrived since the last drawing (the ring may have wrapped).
  const int64_t arrived = ((RollEnd - rollLastEnd_) % RollRingBytes + RollRingBytes) % RollRingBytes / n;
  // With no picture yet or a changed size, the new frames are counted and everything is drawn
  // anew.
  if (!rollDrawn_ || !haveImages_ || imageSize_ != size()) {
    rollFramesEnd_ += arrived;
    rollLastEnd_ = RollEnd;
    fullPass();
    return;
  }
  if (arrived == 0) return;
  const int64_t ringFrames = RollRingBytes / n;
  const int64_t newEnd = rollFramesEnd_ + arrived;
  // Once the ring has wrapped, the screen follows its newest ring of frames; before that it keeps
  // the start already drawn.
  const int64_t newStart = RollWrapped ? newEnd - ringFrames : pass.screenStartFrame();
  const int64_t shift = pass.shiftFor(newStart);
  const int64_t drawnTo = pass.lastDrawnFrame() + 1;
  rollFramesEnd_ = newEnd;
  rollLastEnd_ = RollEnd;
  // A full pass is needed for a backward move, for a shift wider than the plot or 2000 columns, or
  // when the next frame to draw has already left the ring.
  if (shift < 0 || shift > std::min<int64_t>(2000, plotWidth()) || drawnTo < newEnd - ringFrames) {
    fullPass();
    return;
  }
  // With nothing to shift and no undrawn frames, the picture stays as it is.
  if (shift == 0 && !RollWrapped && drawnTo >= newEnd) return;
  // The image is cleared before continueFrom because the continued pass hands out its whole
  // picture again through onPolyline.
  traceImage_.fill(ToQColor(BackgroundColor));
  model.ComputeBaseY();
  pass.continueFrom(model, newStart, ringFramesFrom(drawnTo, newEnd));
  update();
}

void ToscDrawWindow::fullPass() {
  // When nothing is shown or redraws are suspended, the old picture stays.
  if ((!model.ShowingFile() && !model.ShowingLive()) || model.RedrawSuspended()) return;
  // The readout column refers to the old picture's columns, so it is dropped.
  model.ReadoutColumn = -1;
  applyScaleWithWindow();
  if (!haveImages_ || imageSize_ != size()) resizeImages();
  traceImage_.fill(ToQColor(BackgroundColor));
  model.ComputeBaseY();
  PassGeometry g = currentGeometry();
  g.rate = passRate();
  // Reading the recording moves the store's sequential cursor. It is restored after the pass so
  // that other readers keep their place.
  const SampleStore::Cursor cursor = model.store.cursor();
  if (model.ShowingFile())
    pass.run(model, g, position_, recordingFramesFrom(model, position_), model.RebuildChannel);
  else if (RollMode)
    rollFullPass();
  else
    pass.run(model, g, 0, liveFrames(), model.RebuildChannel);
  model.store.setCursor(cursor);
  // This height becomes the reference for the next applyScaleWithWindow. The rebuild request and
  // the span change are now served.
  referenceHeight_ = height();
  model.RebuildChannel = -1;
  spanChanged_ = false;
  if (onUpdateAxis) onUpdateAxis();
  update();
}

// Scrolling forward by less than a screen keeps the columns already drawn.
bool ToscDrawWindow::scrollPass() {
  // Any of these means the last pass's columns cannot stand: a changed span, a single-channel
  // rebuild, or an image that no longer matches the widget.
  if (!model.ShowingFile() || model.RedrawSuspended() || spanChanged_ || model.RebuildChannel != -1 ||
      !haveImages_ || imageSize_ != size())
    return false;
  PassGeometry g = currentGeometry();
  g.rate = passRate();
  if (!pass.canContinue(g, position_)) return false;
  const int64_t shift = pass.shiftFor(position_);
  // For a move of less than a whole column the picture stays. True still reports the move as
  // handled, so setPosition starts no full pass.
  if (shift == 0) return true;
  const SampleStore::Cursor cursor = model.store.cursor();
  traceImage_.fill(ToQColor(BackgroundColor));
  // Frames continue from the one after the last drawn, while the pass shifts its old columns left
  // by the whole columns the start moved.
  pass.continueFrom(model, position_, recordingFramesFrom(model, pass.lastDrawnFrame() + 1));
  model.store.setCursor(cursor);
  model.ReadoutColumn = -1;
  update();
  return true;
}

void ToscDrawWindow::Redraw() { model.Redraw(); }

void ToscDrawWindow::RedrawChannel() {
  model.RebuildChannel = model.SelectedId;
  model.Redraw();
}

// --- Layout and selection ---

void ToscDrawWindow::SelectChannel(int id) {
  model.SelectedId = id;
  update();
  if (onsetselected) onsetselected();
}

void ToscDrawWindow::SelectPreviousChannel() {
  const int count = model.ChannelCount();
  if (count == 0) return;
  const int at = model.PositionOfId(model.SelectedId);
  // From the first channel, or from a selection not found, the selection moves to the second
  // channel; with only one channel it stays there.
  int previous = at > 0 ? at - 1 : (count >= 2 ? 1 : 0);
  model.SelectedId = model.IdAt(previous);
  // Only the newly selected channel is rebuilt.
  model.RebuildChannel = model.SelectedId;
  model.Redraw();
}

void ToscDrawWindow::SetLayoutTop(int32_t top) {
  model.LayoutTop = top;
  model.Redraw();
}

void ToscDrawWindow::setOverlayMode(bool on) {
  model.OverlayMode = on;
  model.Redraw();
}

void ToscDrawWindow::AutoSizeChannels() {
  int shown = 0;
  for (const auto& line : model.Channels) {
    const TChannelRecord& ch = *line.rec;
    // Stored channels count when they are visible; computed ones count when they have a function.
    if (ch.isStored() ? model.VisibleIds[size_t(ch.Id)] != 0 : ch.FuncState != 0) ++shown;
  }
  if (shown == 0) return;
  // Overlay mode gives each band the whole height. Otherwise the margin and the spacing of all
  // channels come off first: at 600 high, yofs 20, four channels spaced 10 and three shown, (600 -
  // 20 - 40) / 3 gives 180. Every channel gets this height, shown or not.
  const int h = model.OverlayMode ? height() - model.yofs - model.spacebetween
                                  : (height() - model.yofs - model.ChannelCount() * model.spacebetween) / shown;
  // Redraws are suspended while every channel is resized, and one redraw follows.
  model.SuspendRedraw();
  for (size_t i = 0; i < model.Channels.size(); ++i) {
    model.OffsetA[i] = model.OffsetB[i] = 0;
    const int id = model.Channels[i].rec->Id;
    model.Channels[i].rec->BandHeight = h;
    model.SetTraceHeight(id, h);
  }
  model.ResumeRedraw();
  model.Redraw();
}

void ToscDrawWindow::FitChannel(int id, double factor) {
  const int position = model.PositionOfId(id);
  TChannelRecord* ch = model.ChannelById(id);
  if (!ch || position < 0) return;
  model.OffsetA[size_t(position)] = model.OffsetB[size_t(position)] = 0;
  // If the raw codes at the band's ends are equal, the trace shrinks to 80% of its height.
  // Otherwise the span between them fills factor of the band: factor 0.9, a band of 200 and a span
  // of 51 codes give 0.9 * 200 * 255 / 51 = 900.
  if (ch->RawAtMaxY == ch->RawAtMinY)
    model.SetTraceHeight(id, int(std::nearbyint(0.8 * ch->TraceHeight)));
  else
    model.SetTraceHeight(id, int(std::nearbyint(factor * ch->BandHeight * 255 /
                                                std::abs(int(ch->RawAtMaxY) - int(ch->RawAtMinY)))));
  const int32_t d = ch->BandBottom - ch->BandTop;
  // (d - factor * d) / 2 is half the band that the fitted span leaves free: a 200-pixel band at
  // factor 0.9 gives 10.
  model.OffsetB[size_t(position)] = int32_t(std::nearbyint(ch->BandBottom + ch->YLookup[ch->RawAtMaxY] -
                                                           model.BaseY[size_t(position)] - (d - factor * d) / 2));
  model.ComputeBaseY();
  model.Redraw();
}

int32_t ToscDrawWindow::LayoutHeight() const {
  // Both margins, one leading space, and every band with the space after it.
  int32_t h = 2 * model.yofs + model.spacebetween;
  for (const auto& line : model.Channels) h += line.rec->BandHeight + model.spacebetween;
  return h;
}

int ToscDrawWindow::HitChannel(int y) const {
  for (const auto& line : model.Channels) {
    const TChannelRecord& ch = *line.rec;
    // In overlay mode all bands share one top, so the first laid-out channel in list order wins.
    if (model.IsLaidOut(ch) && ch.BandTop <= y && y <= ch.BandBottom) return ch.Id;
  }
  return -1;
}

// --- Properties that redraw ---

void ToscDrawWindow::setShowHorAxis(bool on) {
  showHorAxis_ = on;
  model.Redraw();
}

void ToscDrawWindow::setBaseMarkersVisible(bool on) {
  baseMarkersVisible_ = on;
  model.Redraw();
}

void ToscDrawWindow::setM1color(TColor color) {
  model.m1color = color;
  // A shown file's base marker takes the colour at once; no redraw is requested here.
  if (model.ShowingFile() && !model.BaseMarkers.empty()) model.BaseMarkers[0]->color = color;
}

void ToscDrawWindow::setM2color(TColor color) {
  model.m2color = color;
  if (model.ShowingFile() && model.BaseMarkers.size() > 1) model.BaseMarkers[1]->color = color;
}

// --- Loading ---

void ToscDrawWindow::ReadRecording(const std::string& path, int mode, int64_t startPosition) {
  model.Width = width();
  model.Height = height();
  // The old pass, readout and position are dropped before loading, so nothing from the previous
  // recording is reused.
  pass.forget();
  model.ReadoutColumn = -1;
  position_ = 0;
  model.ReadRecording(path, mode, startPosition);
}

void ToscDrawWindow::CloseRecording() {
  model.Close();
  pass.forget();
  // Without images, paint fills the background and draws only decorations once nothing is shown.
  haveImages_ = false;
  position_ = 0;
  update();
}

// --- Painting ---

void ToscDrawWindow::resizeEvent(QResizeEvent*) {
  // Only the model's size is updated here; paintEvent sees that the image no longer matches and
  // redraws it.
  model.Width = width();
  model.Height = height();
}

void ToscDrawWindow::paintEvent(QPaintEvent*) {
  if (!model.PaintingOn) return;
  QPainter painter(this);
  // A size change is caught here: the trace image is remade at the new size and a full pass fills
  // it before composing.
  if ((model.ShowingFile() || model.ShowingLive()) && (!haveImages_ || imageSize_ != size())) {
    resizeImages();
    fullPass();
  }
  if (!haveImages_) {
    painter.fillRect(rect(), ToQColor(BackgroundColor));
    drawDecorations(painter);
    return;
  }
  compose(painter);
}

QImage ToscDrawWindow::picture() {
  // The same composition as a paint, drawn into a new image of the widget's size.
  QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  QPainter painter(&image);
  if (!haveImages_) {
    painter.fillRect(image.rect(), ToQColor(BackgroundColor));
    drawDecorations(painter);
  } else {
    compose(painter);
  }
  return image;
}

// The trace image with everything drawn over it, as Paint shows it. The
// decorations go straight onto the target, so the trace image stays clean
// and no picture-sized copy is made per paint (a drag repaints often).
void ToscDrawWindow::compose(QPainter& painter) {
  painter.drawImage(0, 0, traceImage_);
  drawDecorations(painter);
  drawPointerReadout(painter);
  // The order sets the stacking: decorations, then the pointer readout, then the overlays behind,
  // the selection frame, the interaction, and last the overlays in front.
  if (onDrawOverlaysBehind) onDrawOverlaysBehind(painter);
  drawSelectionFrame(painter);
  drawInteraction(painter);
  if (onDrawOverlaysInFront) onDrawOverlaysInFront(painter);
}

void ToscDrawWindow::drawDecorations(QPainter& painter) {
  // With the time axis off nothing is drawn over the traces, and BandTop and BandBottom keep their
  // last values.
  if (!model.TimeAxisOn) return;
  painter.setFont(arial7());
  std::vector<int32_t> tickXs;
  // tickXs collects the tick columns that the bands' vertical grid lines reuse.
  drawTimeAxis(painter, tickXs);
  drawTimeMarkers(painter);
  if (ondrawaxis) ondrawaxis(painter);
  if (baseMarkersVisible_) drawAmpMarkers(painter, model.BaseMarkers, -1, model.yofs, height() - model.yofs);
  int32_t y = model.yofs + model.LayoutTop;
  for (size_t i = 0; i < model.Channels.size(); ++i) {
    TChannelRecord& ch = *model.Channels[i].rec;
    if (!model.IsLaidOut(ch)) continue;
    // Band tops and bottoms are set during painting. HitChannel, the selection frame and the pulse
    // readout read them afterwards.
    ch.BandTop = y;
    drawChannelBand(painter, int(i), y, tickXs);
    ch.BandBottom = y + ch.BandHeight;
    if (ch.PulseMeasure) drawPulseReadout(painter, int(i));
    // In overlay mode every band starts at the same y.
    if (!model.OverlayMode) y += ch.BandHeight + model.spacebetween;
  }
  if (model.OverlayMode) drawOverlayLegend(painter);
}

void ToscDrawWindow::drawTimeAxis(QPainter& painter, std::vector<int32_t>& tickXs) {
  const int32_t left = plotLeft();
  painter.setPen(Qt::white);
  painter.drawLine(left, model.yofs + model.LayoutTop, left, height() - model.yofs);
  TimeAxisInput axis;
  axis.xofs = model.xofs;
  axis.InfoPanelWidth = model.InfoPanelWidth;
  axis.W = plotWidth();
  axis.ScreenLengthMS = model.ScreenLengthMS;
  axis.TicksTime = TicksTime;
  axis.BeginTimeMS = BeginTimeMS;
  for (const TimeAxisTick& tick : TimeAxisTicks(axis)) {
    tickXs.push_back(tick.x);
    painter.setPen(Qt::white);
    painter.drawLine(tick.x, model.yofs + model.LayoutTop - 4, tick.x, model.yofs + model.LayoutTop);
    painter.setPen(ToQColor(AxisLabelColor));
    painter.drawText(QPoint(tick.x + 2, 2 + painter.fontMetrics().ascent()), QString::fromStdString(tick.label));
  }
}

void ToscDrawWindow::drawChannelBand(QPainter& painter, int position, int32_t bandTop,
                                     const std::vector<int32_t>& tickXs) {
  TChannelRecord& ch = *model.Channels[size_t(position)].rec;
  const int32_t left = plotLeft();
  const int32_t right = left + plotWidth();
  const int32_t bandBottom = bandTop + ch.BandHeight;
  {
    std::vector<TMarkerAInfo*> markers;
    for (const auto& m : ch.AmpMarkers) markers.push_back(m.get());
    drawAmpMarkers(painter, markers, position, bandTop, bandBottom);
  }
  if (onDrawChannel) onDrawChannel(painter, position, bandBottom, bandTop);
  if (ch.ShowGrid) {
    painter.setPen(QPen(ToQColor(clGray), 1, Qt::DotLine));
    for (int32_t x : tickXs) painter.drawLine(x, bandTop, x, bandBottom);
    if (showHorAxis_) drawHorizontalGrid(painter, ch, position, bandTop);
  }
  const TUnitsRecord* units = ch.UnitsRec;
  painter.setPen(ToQColor(ch.Color));
  // The caption is the scale and the channel's units, or a default unit when it has none.
  const QString caption = formatScale(ch.Scale) + " " +
                          (units ? QString::fromStdString(units->Units) : QStringLiteral("В")) + "/дел.";
  painter.drawText(QPoint(left + 10, bandTop + 5 + painter.fontMetrics().ascent()), caption);
  if (ch.MinValue < 0 && ch.MaxValue != ch.MinValue) {
    // Zero's y lies above the base line by the part of the range below zero: MinValue -100,
    // MaxValue 300 and a trace of 200 give 200 * 100 / 400 = 50.
    const int32_t zeroY = model.BaseY[size_t(position)] -
                          int32_t(int64_t(ch.TraceHeight) * (0 - int64_t(ch.MinValue)) / (int64_t(ch.MaxValue) - ch.MinValue));
    painter.setPen(Qt::white);
    painter.drawLine(left, zeroY, right, zeroY);
    painter.drawText(QPoint(left - 10, zeroY + painter.fontMetrics().ascent() / 2), "0");
  }
  // The caption in the info panel and the value labels of the band's ends.
  const QString name = QString::fromStdString(model.Channels[size_t(position)].name);
  painter.setPen(ToQColor(ch.Color));
  painter.drawText(QRect(4, bandTop + 12, left - 5 - 4, std::max(0, ch.BandHeight - 24)),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, name);
  painter.setPen(ToQColor(clGray));
  // MaxValue and MinValue are kept in hundredths: 1250 shows as 12.50.
  painter.drawText(QPoint(4, bandTop + painter.fontMetrics().ascent()),
                   QString::fromStdString(formatFloat("0.00", ch.MaxValue / 100.0)));
  painter.drawText(QPoint(4, bandBottom), QString::fromStdString(formatFloat("0.00", ch.MinValue / 100.0)));
}

void ToscDrawWindow::drawHorizontalGrid(QPainter& painter, const TChannelRecord& ch, int position, int32_t bandTop) {
  if (ch.Scale == 0 || ch.MaxValue == ch.MinValue) return;
  // A range of 400 hundredths at Scale 1 gives 4 divisions, and so lines every TraceHeight / 4
  // pixels. Below 2 pixels apart no grid is drawn.
  const double divisions = (double(ch.MaxValue) - ch.MinValue) / (ch.Scale * 100);
  if (divisions <= 0) return;
  const double step = ch.TraceHeight / divisions;
  if (step < 2) return;
  const int32_t left = plotLeft(), right = left + plotWidth();
  const int32_t bandBottom = bandTop + ch.BandHeight;
  painter.setPen(QPen(QColor(50, 50, 50), 1, Qt::DotLine));
  const double base = model.BaseY[size_t(position)];
  double from = base;
  // Lines start at zero's y when the range goes below zero, and at the base line otherwise. They
  // run up to the band top, and below zero they also run down to the band bottom.
  if (ch.MinValue < 0) from = base - ch.TraceHeight * (0 - double(ch.MinValue)) / (double(ch.MaxValue) - ch.MinValue);
  for (double y = from; y >= bandTop; y -= step) painter.drawLine(left, int(y), right, int(y));
  if (ch.MinValue < 0)
    for (double y = from + step; y <= bandBottom; y += step) painter.drawLine(left, int(y), right, int(y));
}

void ToscDrawWindow::drawOverlayLegend(QPainter& painter) {
  const int32_t left = plotLeft();
  const int32_t top = model.yofs + model.LayoutTop;
  for (size_t i = 0; i < model.Channels.size(); ++i) {
    const TChannelRecord& ch = *model.Channels[i].rec;
    // Legend rows are 20 pixels apart, one per channel in list order, laid out or not.
    const int y = top + 20 * int(i) + 10;
    painter.fillRect(left + 22, y, 10, 10, ToQColor(ch.Color));
    painter.setPen(ToQColor(ch.Color));
    painter.drawText(QPoint(left + 36, y + 9), QString::fromStdString(model.Channels[i].name));
  }
}

void ToscDrawWindow::drawPulseReadout(QPainter& painter, int position) {
  TChannelRecord& ch = *model.Channels[size_t(position)].rec;
  const int32_t left = plotLeft(), right = left + plotWidth();
  // The level line uses the same lookup and base line as the trace, so it lies at the trace's
  // height for that code.
  const int32_t levelY = model.BaseY[size_t(position)] - ch.YLookup[ch.PulseLevel];
  painter.setPen(Qt::yellow);
  painter.drawLine(left, levelY, right, levelY);
  const QPoint triangle[3] = {{left - 6, levelY - 4}, {left - 6, levelY + 4}, {left, levelY}};
  painter.setBrush(Qt::yellow);
  painter.drawPolygon(triangle, 3);
  painter.setBrush(Qt::NoBrush);

  // This is the span from the plot's left column to its last column, clipped to the table. Entries
  // of -1, meaning nothing was drawn, are clamped to frame 0 below.
  const int64_t firstFrame = pass.FirstFrame[size_t(left)];
  const int64_t lastColumn = std::min<int64_t>(left + plotWidth(), kFrameTableColumns - 1);
  const int64_t lastFrame = pass.LastFrame[size_t(lastColumn)];
  const PulseReadout readout =
      RunPulseReadout(model, position, uint32_t(std::max<int64_t>(0, firstFrame)), uint32_t(std::max<int64_t>(0, lastFrame)));
  // Each stroke goes in the first column whose frame range holds its frame; a frame in no drawn
  // column gets no stroke.
  for (int64_t frame : readout.strokeFrames) {
    // The column of the frame: the first whose range holds it.
    for (int32_t x = left; x <= lastColumn; ++x)
      if (pass.FirstFrame[size_t(x)] <= frame && frame <= pass.LastFrame[size_t(x)]) {
        painter.drawLine(x + 7, levelY - 7, x - 7, levelY + 7);
        break;
      }
  }
  if (readout.lines.empty()) return;
  const int lineCount = int(readout.lines.size());
  QFont font = ArialFont(7);
  // The font shrinks so that every line fits the band, down to 1 pixel.
  font.setPixelSize(std::max(1, PulseReadoutFontHeight(ch.BandHeight, lineCount)));
  painter.setFont(font);
  painter.setPen(Qt::yellow);
  const int lineHeight = QFontMetrics(font).height();
  for (int i = 0; i < lineCount; ++i)
    painter.drawText(QPoint(left + 60, ch.BandTop + (i + 1) * lineHeight - 2),
                     QString::fromStdString(readout.lines[size_t(i)]));
  painter.setFont(arial7());
}

void ToscDrawWindow::MoveReadout(int x) {
  model.ReadoutColumn = x;
  update();
}

void ToscDrawWindow::drawPointerReadout(QPainter& painter) {
  // The readout needs TrackMVoltage and a column inside the plot, its right edge included.
  if (!TrackMVoltage || model.ReadoutColumn < plotLeft() || model.ReadoutColumn > plotLeft() + plotWidth()) return;
  const int x = model.ReadoutColumn;
  // The channel column tables are indexed from the plot's left edge, while the pass's frame tables
  // use view x.
  const size_t column = size_t(x - plotLeft());
  painter.setFont(arial7());
  painter.setPen(ToQColor(clAqua));
  painter.drawLine(x, 0, x, height());
  for (size_t i = 0; i < model.Channels.size(); ++i) {
    const TChannelRecord& ch = *model.Channels[i].rec;
    if (!model.IsLaidOut(ch)) continue;
    const int y = ch.ColY[column];
    std::string text;
    if (!ch.isStored()) {
      // Computed channels show the column maximum itself, mirrored against 255 when inverted.
      // Stored channels turn it into a value between MinValue and MaxValue.
      const int32_t value = ch.Inverted ? 255 - ch.ColMax[column] : ch.ColMax[column];
      text = formatFloat(ch.UnitsRec ? ch.UnitsRec->ValueFormat : "0.00", value);
    } else {
      const uint8_t raw = uint8_t(ch.Inverted ? 255 - ch.ColMax[column] : ch.ColMax[column]);
      // Without units, a range under 1000 hundredths gets three decimals.
      const std::string format = ch.UnitsRec ? ch.UnitsRec->ValueFormat : (ch.MaxValue < 1000 ? "0.000" : "0.00");
      text = formatFloat(format, double(ValueOfRaw(raw, ch.MinValue, ch.MaxValue)));
    }
    painter.setPen(ToQColor(clAqua));
    painter.drawLine(x - 3, y, x + 3, y);
    const QRect box(x + 5, y - 15, 30, 15);
    painter.fillRect(box, Qt::white);
    painter.setPen(Qt::black);
    painter.drawRect(box);
    painter.drawText(box, Qt::AlignCenter, QString::fromStdString(text));
  }
}

void ToscDrawWindow::drawSelectionFrame(QPainter& painter) {
  const TChannelRecord* ch = model.ChannelById(model.SelectedId);
  if (!ch || !model.IsLaidOut(*ch)) return;
  painter.setPen(QPen(Qt::red, 1, Qt::DotLine));
  painter.setBrush(Qt::NoBrush);
  // The frame covers the info panel left of the plot, from just above the band's top to its
  // bottom.
  painter.drawRect(QRect(QPoint(1, ch->BandTop - 3), QPoint(plotLeft() - 1, ch->BandTop + ch->BandHeight - 1)));
}
