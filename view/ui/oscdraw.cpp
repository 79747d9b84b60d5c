/*
 * Draws recordings and live data in two layers: a pass turns frames into per-column traces on
 * traceImage_, and painting lays the time axis, channel bands, markers, readouts and overlays over
 * that image. setPosition clamps the frame position and works out the time at the left edge. It
 * then tries a scrolling pass that keeps columns, and it falls back to a full pass when that pass
 * declines. A full pass on a file runs as a background job when reading looks slow, and the job's
 * result is adopted later in the window's event loop. Live data comes from a flat buffer or, in
 * roll mode, from a ring whose frames are counted from the roll's start. A summary of a long
 * recording is built in the background and polled by a timer.
 */
#include "view/ui/oscdraw.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <climits>
#include <cmath>

#include "common/ui/qtpaint.h"
#include "recording/formatfloat.h"
#include "view/pulsereadout.h"
#include "view/timeaxis.h"
#include "view/ui/tracepainter.h"

namespace {

constexpr int kLabelGap = 4;  // pixels kept free between two time labels

QFont arial7() { return arialFont(7); }

// nearbyint follows the current rounding mode, which by default rounds halves to even: 2.5 gives 2
// and 3.5 gives 4.
int64_t roundHalfEven(long double v) { return int64_t(std::nearbyint(v)); }

// Where channel functions draw during a pass: the trace image, within the
// plot.
class TraceImageCanvas : public FunctionCanvas {
 public:
  // plot is called on each draw, so the clip follows the current plot width and image height.
  TraceImageCanvas(QImage& image, std::function<QRect()> plot) : image_(image), plot_(std::move(plot)) {}
  void Polyline(const PolylinePoint* points, int count, TColor color) override {
    drawTracePolyline(image_, plot_(), points, count, color);
  }
  void dottedLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor color) override {
    QPainter painter(&image_);
    // Dotted lines are clipped to the plot like polylines; text is not clipped.
    painter.setClipRect(plot_());
    painter.setPen(QPen(toQColor(color), 1, Qt::DotLine));
    painter.drawLine(x1, y1, x2, y2);
  }
  void Text(int32_t x, int32_t y, const std::string& text, TColor color) override {
    QPainter painter(&image_);
    painter.setFont(arialFont(7));
    painter.setPen(toQColor(color));
    painter.drawText(QPoint(x, y), QString::fromStdString(text));
  }

 private:
  // This refers to the traceImage_ member itself, so it still names the current image after
  // resizeImages assigns a new one.
  QImage& image_;
  std::function<QRect()> plot_;
};

// Delphi's "%2f": at least two characters, two decimals.
QString formatScale(double scale) { return QString::asprintf("%2.2f", scale); }

}  // namespace

ToscDrawWindow::ToscDrawWindow(QWidget* parent) : QWidget(parent) {
  // Qt does not clear the widget before each paint; every paint either draws the trace image over
  // the whole widget or fills it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  // The model asks for passes and image resizes through these callbacks.
  model.onRedraw = [this] { fullPass(); };
  model.onResizeBitmaps = [this] { resizeImages(); };
  // A new load forgets the previous data's columns, then positions at its start, which runs a
  // pass.
  model.onShowLoaded = [this](int64_t start) {
    pass.forget();
    position_ = -1;
    setPosition(start);
    update();
  };
  // The canvas's plot is one pixel wider than plotWidth, so the column at plotLeft + plotWidth is
  // included.
  functionCanvas_ = std::make_unique<TraceImageCanvas>(
      traceImage_, [this] { return QRect(plotLeft(), 0, plotWidth() + 1, traceImage_.height()); });
  // While a summary is built, the timer polls it every 100 ms.
  summaryTimer_.setInterval(100);
  connect(&summaryTimer_, &QTimer::timeout, this, [this] { checkSummary(); });
  pass.onPolyline = [this](int position, const PolylinePoint* points, int count, TColor color) {
    (void)position;
    // A live screen may begin with a frame left of the plot and end with one
    // right of it, so that its line reaches both edges; it stops at them.
    drawTracePolyline(traceImage_, QRect(plotLeft(), 0, plotWidth() + 1, traceImage_.height()), points, count, color);
  };
}

// A running job and the summary task are stopped before the members they use go away.
ToscDrawWindow::~ToscDrawWindow() {
  passJob_.cancel();
  summaryTask_.stop();
}

// --- Time base ---

int32_t ToscDrawWindow::plotWidth() const { return plotWidthFor(width(), model.xofs, model.InfoPanelWidth); }

// Frames in one screen, computed in 64 bits as rate × span / 1000; 10000 Hz and 1000 ms give
// 10000.
int64_t ToscDrawWindow::samplesPerScreen() const { return int64_t(model.freq()) * model.ScreenLengthMS / 1000; }

// The largest start position that still fills a screen; it is 0 without channels or when the file
// is shorter than one screen.
int64_t ToscDrawWindow::scrollMaximum() const {
  if (model.Channels.empty()) return 0;
  const int64_t screen = samplesPerScreen();
  return int64_t(model.filelen) > screen ? int64_t(model.filelen) - screen : 0;
}

// Frames per pixel, rounded half to even: 1000 ms at 10000 Hz over 800 pixels is 12.5, which gives
// 12. It is 0 when the plot has no width.
int64_t ToscDrawWindow::samplesPerPixel() const {
  const int32_t w = plotWidth();
  if (w <= 0) return 0;
  return roundHalfEven((long double)model.ScreenLengthMS / 1000 * model.freq() / w);
}

// This only records the change; spanChanged_ makes scrollPass decline until a completed pass
// clears it.
void ToscDrawWindow::setScreenLengthMS(int32_t milliseconds) {
  previousScreenLengthMS_ = model.ScreenLengthMS;
  model.ScreenLengthMS = milliseconds;
  spanChanged_ = true;
}

// --- Positioning ---

int32_t ToscDrawWindow::passRate() {
  // The model's rate, unless a file of a version with rate-prefixed blocks is shown. In that case
  // it is the rate of position_'s block once updateBeginTime has read it, and otherwise still the
  // model's rate.
  if (!model.showingFile() || !layoutOf(model.store.version()).hasRatePrefix) return model.freq();
  const int64_t block = model.store.samplesPerBlock() > 0 ? position_ / model.store.samplesPerBlock() : 0;
  return block < int64_t(model.blockRates.size()) ? model.blockRates[size_t(block)] : model.freq();
}

void ToscDrawWindow::updateBeginTime() {
  SampleStore& store = model.store;
  const int64_t spb = store.samplesPerBlock();
  if (!layoutOf(store.version()).hasRatePrefix) {
    // For fixed-rate versions the time is position / rate: frame 15000 at 10000 Hz is 1.5 s, so
    // BeginTimeMS is 1500.
    beginSeconds_ = model.freq() > 0 ? (long double)position_ / model.freq() : 0;
    BeginTimeMS = int32_t(roundHalfEven(beginSeconds_ * 1000));
    return;
  }
  // Versions whose blocks carry their own rate: the time of a frame is the
  // sum of the whole blocks before it at their rates, plus the part of its
  // own block. Rates are read once and kept.
  const int64_t block = spb > 0 ? position_ / spb : 0;
  // Rates are read for every block up to and including position_'s block, appended in block order.
  while (int64_t(model.blockRates.size()) <= block) {
    model.blockRates.push_back(store.blockRatePrefix(int64_t(model.blockRates.size())));
    // A zero rate in block 0 is replaced by block 1's prefix.
    if (model.blockRates.size() == 1 && model.blockRates[0] == 0) model.blockRates[0] = store.blockRatePrefix(1);
  }
  // Without a positive first rate, the begin time keeps its previous value.
  if (model.blockRates.empty() || model.blockRates[0] <= 0) return;
  long double ms = 0;
  for (int64_t b = 0; b < block; ++b) {
    // A block without a positive rate counts at block 0's rate.
    const int32_t rate = model.blockRates[size_t(b)] > 0 ? model.blockRates[size_t(b)] : model.blockRates[0];
    ms += (long double)spb * 1000 / rate;
  }
  const int32_t rate = model.blockRates[size_t(block)] > 0 ? model.blockRates[size_t(block)] : model.blockRates[0];
  // With 1000 frames per block and rates 1000 and 2000, frame 1500 lies in block 1: 1000 ms for
  // block 0, plus 500 × 1000 / 2000 = 250, gives 1250 ms.
  ms += (long double)(position_ % spb) * 1000 / rate;
  beginSeconds_ = ms / 1000;
  BeginTimeMS = int32_t(roundHalfEven(ms));
}

// Without a file shown, the position is only stored, clamped below at 0, and no pass runs.
void ToscDrawWindow::setPosition(int64_t p) {
  if (!model.showingFile()) {
    position_ = std::max<int64_t>(0, p);
    return;
  }
  position_ = std::clamp<int64_t>(p, 0, scrollMaximum());
  updateBeginTime();
  // A scrolling pass is tried first, and fullPass runs when it declines.
  if (!scrollPass()) fullPass();
  // onChangePosition fires after every move on a file, a move to the same place included.
  onChangePosition();
}

// --- Frame sources ---

// Frames [frame, endFrame) of the live data as the model holds them, in
// order or around the rolling strip's ring.
FrameChunkSource ToscDrawWindow::liveFramesFrom(int64_t frame, int64_t endFrame) {
  // The lambda keeps its own frame counter. Each call hands back one contiguous run, cut at
  // endFrame, and it returns false once the end is reached or liveRun has no data.
  return [this, frame, endFrame](const uint8_t*& frames, int64_t& count) mutable {
    if (frame >= endFrame) return false;
    int64_t run = 0;
    frames = model.liveRun(frame, run);
    if (!frames) return false;
    count = std::min(endFrame - frame, run);
    frame += count;
    return true;
  };
}

// Leaves roll mode and shows `frames` frames from first; the shift sets the pass's phase through
// currentGeometry.
void ToscDrawWindow::showLiveFrames(const uint8_t* first, int64_t frames, double shiftFrames) {
  rollMode = false;
  liveShiftFrames_ = shiftFrames;
  model.setLiveFrames(first, 0, frames);
  redraw();
}

// Geometry for a pass from the current layout, with the phase set only for live data outside roll
// mode. Passes over a file then replace the rate with passRate.
PassGeometry ToscDrawWindow::currentGeometry() const {
  PassGeometry g;
  g.plotLeft = plotLeft();
  g.plotWidth = plotWidth();
  g.screenLengthMS = model.ScreenLengthMS;
  g.rate = model.freq();
  if (model.showingLive() && !rollMode) g.phase = g.phaseOfShift(liveShiftFrames_);
  return g;
}

// --- The pass ---

void ToscDrawWindow::resizeImages() {
  // The image is at least 1×1 even for an unsized widget, and it is filled with the background
  // before any pass.
  const QSize size = this->size().expandedTo(QSize(1, 1));
  traceImage_ = QImage(size, QImage::Format_RGB32);
  traceImage_.fill(toQColor(backgroundColor));
  imageSize_ = size;
  haveImages_ = true;
}

// Scales bands, offsets and trace heights by the ratio of the height now to the height at the last
// pass: going from 300 to 450 turns a 100-pixel band into 150. fullPass then records the new
// height in referenceHeight_, so the same change is not applied twice.
void ToscDrawWindow::applyScaleWithWindow() {
  const int h = height();
  if (!ScaleWithWindow || h <= 0 || referenceHeight_ <= 0 || h == referenceHeight_) return;
  const double factor = double(h) / referenceHeight_;
  for (size_t i = 0; i < model.Channels.size(); ++i) {
    TChannelRecord& ch = *model.Channels[i].rec;
    ch.BandHeight = int32_t(std::nearbyint(ch.BandHeight * factor));
    model.OffsetA[i] = int32_t(std::nearbyint(model.OffsetA[i] * factor));
    model.OffsetB[i] = int32_t(std::nearbyint(model.OffsetB[i] * factor));
    ch.TraceHeight = int32_t(std::nearbyint(ch.TraceHeight * factor));
    // The lookup is rebuilt because the trace height changed.
    ch.rebuildYLookup();
  }
}

// The same ring, of the same size and already holding frames, is left as it is. Otherwise the
// ring's frame count is its bytes over the stored channels, counting at least one.
void ToscDrawWindow::setRollRing(const uint8_t* ring, int64_t ringBytes) {
  if (ring == model.LiveBuffer && ringBytes == rollRingBytes && model.liveRingFrames > 0) return;
  rollRingBytes = ringBytes;
  model.setLiveFrames(ring, 0, 0, ringBytes / std::max(1, model.storedChannelCount));
}

// With rollDrawn_ false, the next rollRedraw draws the whole strip.
void ToscDrawWindow::rollReset() {
  rollDrawn_ = false;
  rollLastEnd_ = 0;
  rollFramesEnd_ = 0;
}

// Frames of the strip are counted from the start of the roll; frame f lies
// at ring frame f mod (frames in the ring).
void ToscDrawWindow::rollFullPass() {
  // A frame takes one byte per stored channel. Until the ring wraps it holds RollEnd / n frames,
  // and after that it is full. With 3 channels and RollEnd 300, 100 frames are in the ring, and an
  // end count of 100 makes the oldest frame 0.
  const int n = std::max(1, model.storedChannelCount);
  const int64_t ringFrames = rollRingBytes / n;
  const int64_t inRing = RollWrapped ? ringFrames : RollEnd / n;
  const int64_t oldest = rollFramesEnd_ - inRing;
  model.setLiveFrames(model.LiveBuffer, oldest, inRing, ringFrames);
  pass.run(model, currentGeometry(), oldest, liveFramesFrom(oldest, rollFramesEnd_), model.rebuildChannel);
  rollDrawn_ = true;
}

void ToscDrawWindow::rollRedraw() {
  // Nothing has been written yet.
  if (RollStart == 0 && RollEnd == 0) return;
  if (model.redrawSuspended() || !model.LiveBuffer || rollRingBytes <= 0) return;
  const int n = std::max(1, model.storedChannelCount);
  const int64_t ringFrames = rollRingBytes / n;
  if (ringFrames <= 0) return;
  // Frames that arrived since the last drawing (the ring may have wrapped).
  const int64_t arrived = ((RollEnd - rollLastEnd_) % rollRingBytes + rollRingBytes) % rollRingBytes / n;
  // The count restarts a whole number of rings back long before it leaves
  // the crossing search's 32-bit frames; the ring positions stay the same.
  constexpr int64_t kRebaseAt = int64_t(1) << 30;
  bool rebased = false;
  // With a 3000-byte ring, 3 channels, rollLastEnd_ 2700 and RollEnd 300, arrived is ((300 − 2700)
  // % 3000 + 3000) % 3000 / 3 = 200 frames.
  if (rollFramesEnd_ + arrived > kRebaseAt) {
    // All but one whole ring is subtracted, so count mod ringFrames stays the same and one ring
    // lies below the end: with 1000-frame rings, 1,073,742,500 drops 1,073,741,000 and leaves
    // 1,500.
    rollFramesEnd_ -= (rollFramesEnd_ / ringFrames - 1) * ringFrames;
    rebased = true;
  }
  // After a rebase, before the first drawing or after a resize, the whole strip is drawn again.
  if (rebased || !rollDrawn_ || !haveImages_ || imageSize_ != size()) {
    rollFramesEnd_ += arrived;
    rollLastEnd_ = RollEnd;
    fullPass();
    return;
  }
  // When no frames arrived there is nothing to draw.
  if (arrived == 0) return;
  const int64_t newEnd = rollFramesEnd_ + arrived;
  // Before the ring wraps, the screen keeps its start; after it wraps, the screen starts one ring
  // before the new end.
  const int64_t newStart = RollWrapped ? newEnd - ringFrames : pass.screenStartFrame();
  const int64_t shift = pass.shiftFor(newStart);
  const int64_t drawnTo = pass.lastDrawnFrame() + 1;
  rollFramesEnd_ = newEnd;
  rollLastEnd_ = RollEnd;
  // A full pass is needed when the screen would move back, or forward by more than the plot width
  // or 2000 columns. It is also needed when frames not yet drawn have already been overwritten in
  // the ring.
  if (shift < 0 || shift > std::min<int64_t>(2000, plotWidth()) || drawnTo < newEnd - ringFrames) {
    fullPass();
    return;
  }
  // Nothing has moved and every frame is already drawn.
  if (shift == 0 && !RollWrapped && drawnTo >= newEnd) return;
  const int64_t inRing = RollWrapped ? ringFrames : RollEnd / n;
  model.setLiveFrames(model.LiveBuffer, newEnd - inRing, inRing, ringFrames);
  // The image is refilled, and continueFrom moves the screen to newStart while walking only the
  // frames from drawnTo to newEnd.
  traceImage_.fill(toQColor(backgroundColor));
  model.computeBaseY();
  pass.continueFrom(model, newStart, liveFramesFrom(drawnTo, newEnd));
  afterPass();
  update();
}

void ToscDrawWindow::fullPass() {
  // Nothing is drawn without data, or while redraws are held.
  if ((!model.showingFile() && !model.showingLive()) || model.redrawSuspended()) return;
  passJob_.cancel();  // a newer request
  // The pointer readout is cleared until moveReadout sets a column again.
  model.readoutColumn = -1;
  // Band heights are scaled to the current height before the base lines are computed.
  applyScaleWithWindow();
  if (!haveImages_ || imageSize_ != size()) resizeImages();
  model.computeBaseY();
  PassGeometry g = currentGeometry();
  g.rate = passRate();
  // A slow screen of a file goes to the background job, and the old image stays until adoptPassJob
  // draws the result; spanChanged_ stays set until then.
  if (model.showingFile() && startPassJob(g)) {
    referenceHeight_ = height();
    model.rebuildChannel = -1;
    update();
    return;
  }
  traceImage_.fill(toQColor(backgroundColor));
  // The store's cursor is saved and then restored after the pass, so the pass's reads leave it
  // where it was.
  const SampleStore::Cursor cursor = model.store.cursor();
  if (model.showingFile())
    pass.runRecording(model, g, position_, recordingAccess(model), model.rebuildChannel);
  else if (rollMode)
    rollFullPass();
  else
    pass.run(model, g, 0, liveFramesFrom(0, model.liveCount), model.rebuildChannel);
  model.store.setCursor(cursor);
  // The height of this pass, which the next applyScaleWithWindow compares against.
  referenceHeight_ = height();
  model.rebuildChannel = -1;
  spanChanged_ = false;
  afterPass();
  onUpdateAxis();
  update();
}

// Whether reading this many frames of the screen would take long: no
// summary spares them.
bool ToscDrawWindow::readsLong(const PassGeometry& geometry, int64_t frames) {
  // Reading is never long when the job cannot serve this model or a summary can draw the screen.
  // Otherwise it is long when frames × stored channels reach slowPassBytes, if that is 0 or more,
  // or else the job's own threshold.
  if (!PassJob::serves(model) || pass.canSummarise(model, geometry, recordingAccess(model))) return false;
  const int64_t slow = slowPassBytes >= 0 ? slowPassBytes : PassJob::slowBytes(model);
  return frames * model.storedChannelCount >= slow;
}

bool ToscDrawWindow::expectedSlow(const PassGeometry& geometry) {
  // The frames of one screen, cut at the file's end: a 10000-frame screen at frame 95000 of 100000
  // reads 5000.
  return readsLong(geometry, std::min<int64_t>(geometry.lastFrame() + 1, int64_t(model.filelen) - position_));
}

bool ToscDrawWindow::startPassJob(const PassGeometry& geometry) {
  // A single-channel rebuild never goes to the job.
  if (model.rebuildChannel != -1 || !expectedSlow(geometry)) return false;
  // The completion callback only queues adoptPassJob, so adoption runs in this window's event
  // loop.
  passJob_.start(model, geometry, position_, [this] {
    QMetaObject::invokeMethod(
        this, [this] { adoptPassJob(); }, Qt::QueuedConnection);
  });
  return true;
}

// The job's columns drawn into the view, unless a newer request came first.
void ToscDrawWindow::adoptPassJob() {
  // An empty result leaves the current image as it is.
  std::unique_ptr<DrawPass> computed = passJob_.take();
  if (!computed) return;
  traceImage_.fill(toQColor(backgroundColor));
  model.computeBaseY();
  pass.adoptColumns(model, *computed, recordingAccess(model));
  spanChanged_ = false;
  afterPass();
  onUpdateAxis();
  update();
}

// What follows from a pass: where the time markers stand and what the pulse
// readouts measure over the frames now shown.
void ToscDrawWindow::afterPass() {
  // The axis reads this copy, so it changes with a finished pass and not with setPosition alone,
  // and labels match the drawn image while a job runs.
  drawnBeginSeconds_ = beginSeconds_;
  model.setShownSpan({model.showingFile(), position_, samplesPerScreen(), plotLeft(), plotWidth()});
  measurePulseReadouts();
}

// Scrolling by less than a screen, either way, keeps the columns whose
// frames stay the same and walks only the others.
bool ToscDrawWindow::scrollPass() {
  // Only for files, with no span change, no channel rebuild, and images of the current size.
  if (!model.showingFile() || model.redrawSuspended() || spanChanged_ || model.rebuildChannel != -1 || !haveImages_ ||
      imageSize_ != size())
    return false;
  PassGeometry g = currentGeometry();
  g.rate = passRate();
  model.computeBaseY();
  // A scroll reads the frames that came into view and the columns at the
  // seam; when that reads long the screen is read by a job. A running job
  // is outdated.
  if (passJob_.pending() || !pass.canScroll(model, g, position_)) return false;
  // Frames per column, plus one: 10000 frames over 800 columns give 13.
  const int64_t framesPerColumn = (g.lastFrame() + 1) / std::max(g.plotWidth, 1) + 1;
  // The frames read are the scroll distance plus two columns' worth at the seams.
  if (readsLong(g, std::abs(position_ - pass.screenStartFrame()) + 2 * framesPerColumn)) return false;
  // No column moves, so the image stands as it is.
  if (pass.shiftFor(position_) == 0) return true;
  const SampleStore::Cursor cursor = model.store.cursor();
  traceImage_.fill(toQColor(backgroundColor));
  pass.scrollTo(model, position_, recordingAccess(model));
  model.store.setCursor(cursor);
  model.readoutColumn = -1;
  afterPass();
  update();
  return true;
}

void ToscDrawWindow::redraw() { model.redraw(); }

void ToscDrawWindow::redrawChannel() {
  // rebuildChannel names the channel the next pass rebuilds; a synchronous fullPass resets it to
  // -1.
  model.rebuildChannel = model.SelectedId;
  model.redraw();
}

// --- Layout and selection ---

void ToscDrawWindow::selectChannel(int id) {
  model.SelectedId = id;
  update();
  onsetselected();
}

void ToscDrawWindow::selectPreviousChannel() {
  const int count = model.channelCount();
  if (count == 0) return;
  const int at = model.positionOfId(model.SelectedId);
  // From the first position, or from an id not found, the selection goes to position 1 when there
  // are two channels or more; with 3 channels, positions 0 and 2 both lead to 1.
  int previous = at > 0 ? at - 1 : (count >= 2 ? 1 : 0);
  model.SelectedId = model.idAt(previous);
  model.rebuildChannel = model.SelectedId;
  model.redraw();
}

void ToscDrawWindow::setLayoutTop(int32_t top) {
  model.LayoutTop = top;
  model.computeBaseY();
  model.redraw();
}

void ToscDrawWindow::setOverlayMode(bool on) {
  model.OverlayMode = on;
  model.computeBaseY();
  model.redraw();
}

void ToscDrawWindow::autoSizeChannels() {
  int shown = 0;
  for (const auto& line : model.Channels) {
    const TChannelRecord& ch = *line.rec;
    // A stored channel counts when it is visible, and a function channel counts when its state is
    // nonzero.
    if (ch.isStored() ? model.VisibleIds[size_t(ch.Id)] != 0 : ch.FuncState != 0) ++shown;
  }
  if (shown == 0) return;
  // In overlay mode every band takes the height less the margin and one gap. Otherwise the height
  // less the margin and one gap per channel is split among the shown channels: 600 − 20 − 4 × 10
  // over 4 shown gives 135.
  const int h = model.OverlayMode ? height() - model.yofs - model.spacebetween
                                  : (height() - model.yofs - model.channelCount() * model.spacebetween) / shown;
  // Redraws are held while each channel changes, and one redraw follows at the end.
  model.suspendRedraw();
  for (size_t i = 0; i < model.Channels.size(); ++i) {
    model.OffsetA[i] = model.OffsetB[i] = 0;
    const int id = model.Channels[i].rec->Id;
    model.Channels[i].rec->BandHeight = h;
    model.setTraceHeight(id, h);
  }
  model.resumeRedraw();
  model.redraw();
}

void ToscDrawWindow::fitChannel(int id, double factor) {
  const int position = model.positionOfId(id);
  TChannelRecord* ch = model.channelById(id);
  if (!ch || position < 0) return;
  model.OffsetA[size_t(position)] = model.OffsetB[size_t(position)] = 0;
  // A flat raw range gets 80% of the current trace height. Otherwise the raw range is made to span
  // factor × band height: a 100-pixel band, raws 0..127 and factor 0.9 give 0.9 × 100 × 255 / 127
  // ≈ 181.
  if (ch->RawAtMaxY == ch->RawAtMinY)
    model.setTraceHeight(id, int(std::nearbyint(0.8 * ch->TraceHeight)));
  else
    model.setTraceHeight(
        id, int(std::nearbyint(factor * ch->BandHeight * 255 / std::abs(int(ch->RawAtMaxY) - int(ch->RawAtMinY)))));
  const int32_t d = ch->BandBottom - ch->BandTop;
  model.OffsetB[size_t(position)] = int32_t(std::nearbyint(ch->BandBottom + ch->YLookup[ch->RawAtMaxY] -
                                                           model.BaseY[size_t(position)] - (d - factor * d) / 2));
  model.computeBaseY();
  model.redraw();
}

// The id of the channel at pixel row y, or -1 when there is none.
int ToscDrawWindow::hitChannel(int y) const {
  const TChannelRecord* ch = model.channelAt(model.channelPositionAt(y));
  return ch ? ch->Id : -1;
}

// --- Properties that redraw ---

void ToscDrawWindow::setShowHorAxis(bool on) {
  showHorAxis_ = on;
  model.redraw();
}

void ToscDrawWindow::setBaseMarkersVisible(bool on) {
  baseMarkersVisible_ = on;
  model.redraw();
}

// When a file is shown, the first base marker takes the colour at once; nothing is redrawn here.
void ToscDrawWindow::setM1color(TColor color) {
  model.m1color = color;
  if (model.showingFile() && !model.baseMarkers.empty()) model.baseMarkers[0]->color = color;
}

void ToscDrawWindow::setM2color(TColor color) {
  model.m2color = color;
  if (model.showingFile() && model.baseMarkers.size() > 1) model.baseMarkers[1]->color = color;
}

// --- Loading ---

void ToscDrawWindow::readRecording(const std::string& path, int mode, int64_t startPosition) {
  // The model gets the widget's size before loading.
  model.Width = width();
  model.Height = height();
  // Work on the previous recording stops, and its columns, readout and position are dropped before
  // loading.
  passJob_.cancel();
  summaryTask_.stop();
  summaryTimer_.stop();
  pass.forget();
  model.readoutColumn = -1;
  position_ = 0;
  model.readRecording(path, mode, startPosition);
  // A summary is built only for shown recordings of at least kSummaryFromFrames frames, and the
  // timer polls it.
  if (mode == kShowRecording && int64_t(model.filelen) >= kSummaryFromFrames) {
    summaryTask_.start(path);
    summaryTimer_.start();
  }
}

// The summary, once built, serves the passes from then on; the picture it
// gives is the one already shown, so nothing is redrawn. A damaged block it
// came across is reported as the display reports one.
void ToscDrawWindow::checkSummary() {
  if (!summaryTask_.finished()) {
    // Reports progress while the summary is built; -1 after taking it marks the end.
    onSummaryProgress(summaryTask_.progress());
    return;
  }
  summaryTimer_.stop();
  model.takeSummary(summaryTask_.take());
  onSummaryProgress(-1);
}

void ToscDrawWindow::closeRecording() {
  passJob_.cancel();
  summaryTask_.stop();
  summaryTimer_.stop();
  model.Close();
  pass.forget();
  // Without images, a paint shows only the background and the decorations.
  haveImages_ = false;
  position_ = 0;
  pulseReadouts_.clear();
  pulseMeasured_.clear();
  meterReading_ = {};
  update();
}

// --- Painting ---

// A new size is a new layout: the pass runs here, never while painting.
void ToscDrawWindow::resizeEvent(QResizeEvent*) {
  model.Width = width();
  model.Height = height();
  // Only a size change with data shown rebuilds the image and runs a pass.
  if ((model.showingFile() || model.showingLive()) && (!haveImages_ || imageSize_ != size())) {
    resizeImages();
    fullPass();
  }
}

void ToscDrawWindow::paintEvent(QPaintEvent*) {
  // With painting off, nothing is drawn at all.
  if (!model.paintingOn) return;
  QPainter painter(this);
  if (!haveImages_) {
    painter.fillRect(rect(), toQColor(backgroundColor));
    drawDecorations(painter);
    return;
  }
  compose(painter);
}

// Draws the same layers as a paint into a new image of the widget's size, at least 1×1.
QImage ToscDrawWindow::picture() {
  QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  QPainter painter(&image);
  if (!haveImages_) {
    painter.fillRect(image.rect(), toQColor(backgroundColor));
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
  // The order sets what covers what: traces, then decorations and the pointer readout, then the
  // overlays drawn with false. The selection frame and the interaction come next, and the overlays
  // drawn with true go on top.
  painter.drawImage(0, 0, traceImage_);
  drawDecorations(painter);
  drawPointerReadout(painter);
  Overlays.Draw(painter, false);
  drawSelectionFrame(painter);
  drawInteraction(painter);
  Overlays.Draw(painter, true);
}

void ToscDrawWindow::drawDecorations(QPainter& painter) {
  // With the time axis off, no decorations are drawn, bands included.
  if (!model.timeAxisOn) return;
  painter.setFont(arial7());
  std::vector<int32_t> tickXs;
  // tickXs collects the tick columns for each band's vertical grid.
  drawTimeAxis(painter, tickXs);
  drawTimeMarkers(painter);
  if (ondrawaxis) ondrawaxis(painter);
  // Base markers span the height between the margins and get -1 as their position.
  if (baseMarkersVisible_) drawAmpMarkers(painter, model.baseMarkers, -1, model.yofs, height() - model.yofs);
  for (size_t i = 0; i < model.Channels.size(); ++i) {
    const TChannelRecord& ch = *model.Channels[i].rec;
    if (!model.isLaidOut(ch)) continue;
    drawChannelBand(painter, int(i), ch.BandTop, tickXs);
    if (ch.PulseMeasure) drawPulseReadout(painter, int(i));
  }
  drawTriggerLine(painter);
  if (model.OverlayMode && showOverlayLegend) drawOverlayLegend(painter);
}

void ToscDrawWindow::setTriggerLevelLine(int channelId, int code) {
  // Codes run from 0 to 255, one YLookup entry each, and an unchanged line does not repaint.
  code = std::clamp(code, 0, 255);
  if (channelId == triggerLineId_ && code == triggerLineCode_) return;
  triggerLineId_ = channelId;
  triggerLineCode_ = code;
  update();
}

int ToscDrawWindow::triggerLineY() const {
  const int position = model.positionOfId(triggerLineId_);
  const TChannelRecord* ch = model.channelAt(position);
  // -1 means no line: no id, an unknown channel, or one that is not laid out.
  if (triggerLineId_ < 0 || !ch || !model.isLaidOut(*ch)) return -1;
  // The line's y is the channel's base line minus the code's height from YLookup.
  return model.BaseY[size_t(position)] - ch->YLookup[uint8_t(triggerLineCode_)];
}

void ToscDrawWindow::drawTriggerLine(QPainter& painter) {
  const int y = triggerLineY();
  if (y < 0) return;
  const TChannelRecord& ch = *model.channelById(triggerLineId_);
  const int32_t left = plotLeft(), right = left + plotWidth();
  const QColor color = toQColor(ch.Color);
  painter.save();
  painter.setPen(QPen(color, 1, Qt::DashLine));
  painter.drawLine(left, y, right, y);
  // The marker points at the line from the right margin, clear of the
  // amplitude markers' triangles on the left.
  const QPoint triangle[3] = {{right + 1, y}, {right + 9, y - 5}, {right + 9, y + 5}};
  painter.setPen(color);
  painter.setBrush(color);
  painter.drawPolygon(triangle, 3);
  painter.restore();
}

TimeAxisInput ToscDrawWindow::timeAxisInput() const {
  TimeAxisInput axis;
  axis.plotLeft = plotLeft();
  axis.W = plotWidth();
  axis.ScreenLengthMS = model.ScreenLengthMS;
  axis.TicksTime = TicksTime;
  // A live view's axis starts at 0 s.
  axis.beginSeconds = model.showingFile() ? drawnBeginSeconds_ : 0;
  return axis;
}

std::vector<ToscDrawWindow::AxisLabel> ToscDrawWindow::timeAxisLabels() const {
  const QFontMetrics metrics(arial7());
  std::vector<AxisLabel> labels;
  // Starts far to the left, so the first label always shows; the value is halved so that adding
  // kLabelGap cannot overflow.
  int shownRight = INT_MIN / 2;  // right edge of the last label shown
  for (const TimeAxisTick& tick : timeAxisTicks(timeAxisInput())) {
    const int textWidth = metrics.horizontalAdvance(QString::fromStdString(tick.label));
    int x = tick.x + 2;
    // A label that would leave the view stands left of its tick instead.
    if (x + textWidth >= width()) x = tick.x - 2 - textWidth;
    QRect rect(x, 2, textWidth, metrics.height());
    // One that would run into the label shown before it keeps its tick only.
    if (rect.left() <= shownRight + kLabelGap)
      rect = QRect();
    else
      shownRight = rect.right();
    // Every tick is kept; a label that is hidden has an empty rect.
    labels.push_back({tick, rect});
  }
  return labels;
}

void ToscDrawWindow::drawTimeAxis(QPainter& painter, std::vector<int32_t>& tickXs) {
  const int32_t left = plotLeft();
  painter.setPen(toQColor(secondTextColor));
  // The vertical axis line runs at plotLeft, from the top of the layout down to the bottom margin.
  painter.drawLine(left, model.yofs + model.LayoutTop, left, height() - model.yofs);
  for (const AxisLabel& label : timeAxisLabels()) {
    tickXs.push_back(label.tick.x);
    painter.setPen(toQColor(secondTextColor));
    painter.drawLine(label.tick.x, model.yofs + model.LayoutTop - 4, label.tick.x, model.yofs + model.LayoutTop);
    // An empty rect keeps the tick mark but draws no text.
    if (!label.rect.isValid()) continue;
    painter.setPen(toQColor(axisLabelColor));
    painter.drawText(QPoint(label.rect.left(), label.rect.top() + painter.fontMetrics().ascent()),
                     QString::fromStdString(label.tick.label));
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
  // onDrawChannel receives the position, then the bottom, then the top.
  if (onDrawChannel) onDrawChannel(painter, position, bandBottom, bandTop);
  if (ch.ShowGrid) {
    painter.setPen(QPen(toQColor(clGray), 1, Qt::DotLine));
    for (int32_t x : tickXs) painter.drawLine(x, bandTop, x, bandBottom);
    if (showHorAxis_) drawHorizontalGrid(painter, ch, position, bandTop);
  }
  const TUnitsRecord* units = ch.UnitsRec;
  painter.setPen(toQColor(ch.Color));
  // The caption gives the scale with two decimals, the units or a default, per division.
  const QString caption =
      formatScale(ch.Scale) + " " + (units ? QString::fromStdString(units->Units) : QStringLiteral("В")) + "/дел.";
  painter.drawText(QPoint(left + 10, bandTop + 5 + painter.fontMetrics().ascent()), caption);
  // A zero line is drawn when the range crosses zero. zeroY is the base minus trace height × (0 −
  // min) / (max − min): min −100, max 300 and trace 200 put it 50 pixels above the base.
  if (ch.MinValue < 0 && ch.MaxValue != ch.MinValue) {
    const int32_t zeroY = model.BaseY[size_t(position)] - int32_t(int64_t(ch.TraceHeight) * (0 - int64_t(ch.MinValue)) /
                                                                  (int64_t(ch.MaxValue) - ch.MinValue));
    painter.setPen(toQColor(secondTextColor));
    painter.drawLine(left, zeroY, right, zeroY);
    painter.drawText(QPoint(left - 10, zeroY + painter.fontMetrics().ascent() / 2), "0");
  }
  // The caption in the info panel and the value labels of the band's ends.
  const QString name = QString::fromStdString(model.Channels[size_t(position)].name);
  painter.setPen(toQColor(ch.Color));
  // The name wraps inside the info panel left of the plot, 12 pixels clear of each end of the
  // band, where the value labels go.
  painter.drawText(QRect(4, bandTop + 12, left - 5 - 4, std::max(0, ch.BandHeight - 24)),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, name);
  painter.setPen(toQColor(axisLabelColor));
  // A function's output is labelled with its own scale.
  const bool functionScale = ch.Func && units && !units->ScaleText.empty() && pass.hooks.scaleBottom;
  // Otherwise the band's ends show MaxValue and MinValue divided by 100, with two decimals.
  const std::string topLabel = functionScale ? units->ScaleText : formatFloat("0.00", ch.MaxValue / 100.0);
  const std::string bottomLabel =
      functionScale ? formatFloat("0.", pass.hooks.scaleBottom(position)) : formatFloat("0.00", ch.MinValue / 100.0);
  painter.drawText(QPoint(4, bandTop + painter.fontMetrics().ascent()), QString::fromStdString(topLabel));
  painter.drawText(QPoint(4, bandBottom), QString::fromStdString(bottomLabel));
}

void ToscDrawWindow::drawHorizontalGrid(QPainter& painter, const TChannelRecord& ch, int position, int32_t bandTop) {
  // No grid is drawn for a zero scale or a flat range.
  if (ch.Scale == 0 || ch.MaxValue == ch.MinValue) return;
  // Divisions are range / (Scale × 100): a range of 400 with Scale 1 gives 4, so the step is a
  // quarter of the trace height.
  const double divisions = (double(ch.MaxValue) - ch.MinValue) / (ch.Scale * 100);
  if (divisions <= 0) return;
  const double step = ch.TraceHeight / divisions;
  // Lines closer than 2 pixels apart are not drawn.
  if (step < 2) return;
  const int32_t left = plotLeft(), right = left + plotWidth();
  const int32_t bandBottom = bandTop + ch.BandHeight;
  painter.setPen(QPen(QColor(50, 50, 50), 1, Qt::DotLine));
  const double base = model.BaseY[size_t(position)];
  double from = base;
  // With negative values the lines start at the zero line and go both up and down; otherwise they
  // start at the base and go up.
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
    // Each channel takes one 20-pixel row.
    const int y = top + 20 * int(i) + 10;
    painter.fillRect(left + 22, y, 10, 10, toQColor(ch.Color));
    painter.setPen(toQColor(ch.Color));
    painter.drawText(QPoint(left + 36, y + 9), QString::fromStdString(model.Channels[i].name));
  }
}

// --- Pulse readouts ---

void ToscDrawWindow::measurePulseReadouts() {
  const size_t count = model.Channels.size();
  pulseReadouts_.assign(count, PulseReadout{});
  pulseMeasured_.assign(count, false);
  // The frames shown: from the plot's left to its right edge, as far as
  // the pass drew frames.
  const int64_t first = pass.frameAtColumn(plotLeft());
  const int64_t last = pass.lastFrameAtColumn(plotLeft() + plotWidth());
  // Nothing is measured when no frame was drawn at either end.
  if (first < 0 || last < 0) return;
  for (size_t i = 0; i < count; ++i) {
    const TChannelRecord& ch = *model.Channels[i].rec;
    if (!ch.PulseMeasure || !model.isLaidOut(ch)) continue;
    // The frame range is passed as 32-bit values.
    pulseReadouts_[i] = runPulseReadout(model, int(i), uint32_t(first), uint32_t(last));
    pulseMeasured_[i] = true;
  }
}

const PulseReadout* ToscDrawWindow::pulseReadoutOf(int position) const {
  if (position < 0 || size_t(position) >= pulseMeasured_.size() || !pulseMeasured_[size_t(position)]) return nullptr;
  return &pulseReadouts_[size_t(position)];
}

QFont ToscDrawWindow::pulseReadoutFont(int lineHeight) {
  QFont font = arial7();
  // Pixel size is the letters' height; a line also needs the leading.
  int size = std::max(1, lineHeight);
  // The size starts at the line height and shrinks one pixel at a time until a line fits, never
  // below 1.
  font.setPixelSize(size);
  while (size > 1 && QFontMetrics(font).height() > lineHeight) font.setPixelSize(--size);
  return font;
}

void ToscDrawWindow::drawPulseReadout(QPainter& painter, int position) {
  const TChannelRecord& ch = *model.Channels[size_t(position)].rec;
  const int32_t left = plotLeft(), right = left + plotWidth();
  // The level line lies at the base minus the height of the level code.
  const int32_t levelY = model.BaseY[size_t(position)] - ch.YLookup[ch.PulseLevel];
  painter.setPen(Qt::yellow);
  painter.drawLine(left, levelY, right, levelY);
  const QPoint triangle[3] = {{left - 6, levelY - 4}, {left - 6, levelY + 4}, {left, levelY}};
  painter.setBrush(Qt::yellow);
  painter.drawPolygon(triangle, 3);
  painter.setBrush(Qt::NoBrush);

  const PulseReadout* readout = pulseReadoutOf(position);
  if (!readout) return;
  for (uint32_t frame : readout->strokeFrames) {
    const int64_t x = pass.columnOfFrame(frame);
    // Each stroke crosses the level line at its frame's column; a frame without a column gives a
    // negative x and is skipped.
    if (x >= 0) painter.drawLine(int(x) + 7, levelY - 7, int(x) - 7, levelY + 7);
  }
  if (readout->lines.empty()) return;
  const int lineCount = int(readout->lines.size());
  // The band is split into equal slots, one per readout line.
  const int slot = ch.BandHeight / lineCount;
  const QFont font = pulseReadoutFont(pulseReadoutFontHeight(ch.BandHeight, lineCount));
  painter.setFont(font);
  painter.setPen(Qt::yellow);
  const int ascent = QFontMetrics(font).ascent();
  for (int i = 0; i < lineCount; ++i)
    painter.drawText(QPoint(left + 60, ch.BandTop + i * slot + 1 + ascent),
                     QString::fromStdString(readout->lines[size_t(i)]));
  // The axis font is restored for the drawing that follows.
  painter.setFont(arial7());
}

void ToscDrawWindow::moveReadout(int x) {
  model.readoutColumn = x;
  update();
}

void ToscDrawWindow::drawPointerReadout(QPainter& painter) {
  // The readout is drawn only when tracking is on and the column lies inside the plot where frames
  // were drawn.
  if (!TrackMVoltage || model.readoutColumn < plotLeft() || model.readoutColumn > plotLeft() + plotWidth()) return;
  if (pass.frameAtColumn(model.readoutColumn) < 0) return;
  const int x = model.readoutColumn;
  // Past the end of the data the values are those of the last column drawn.
  const size_t column = size_t(std::clamp<int64_t>(x, pass.firstColumn(), pass.lastColumn()) - plotLeft());
  painter.setFont(arial7());
  painter.setPen(toQColor(clAqua));
  painter.drawLine(x, 0, x, height());
  for (size_t i = 0; i < model.Channels.size(); ++i) {
    const TChannelRecord& ch = *model.Channels[i].rec;
    if (!model.isLaidOut(ch)) continue;
    // ColY holds each column's y for this channel.
    const int y = ch.ColY[column];
    std::string text;
    if (ch.Func && pass.hooks.valueOfColumn) {
      // A function's value column, in its output's units.
      text = formatFloat(ch.UnitsRec ? ch.UnitsRec->ValueFormat : "0.00",
                         pass.hooks.valueOfColumn(int(i), ch.ColMax[column]));
    } else if (!ch.isStored()) {
      // A channel that is neither stored nor a function shows its raw column maximum, flipped when
      // it is inverted.
      const int32_t value = ch.Inverted ? 255 - ch.ColMax[column] : ch.ColMax[column];
      text = formatFloat(ch.UnitsRec ? ch.UnitsRec->ValueFormat : "0.00", value);
    } else {
      // A stored channel shows its column maximum converted to a value; without units the format
      // has three decimals when MaxValue is below 1000.
      const std::string format = ch.UnitsRec ? ch.UnitsRec->ValueFormat : (ch.MaxValue < 1000 ? "0.000" : "0.00");
      text = formatFloat(format, double(model.valueAt(int(i), uint8_t(ch.ColMax[column]))));
    }
    painter.setPen(toQColor(clAqua));
    painter.drawLine(x - 3, y, x + 3, y);
    // A 30×15 box to the right of the line, sitting above the trace point.
    const QRect box(x + 5, y - 15, 30, 15);
    painter.fillRect(box, Qt::white);
    painter.setPen(Qt::black);
    painter.drawRect(box);
    painter.drawText(box, Qt::AlignCenter, QString::fromStdString(text));
  }
}

void ToscDrawWindow::drawSelectionFrame(QPainter& painter) {
  const TChannelRecord* ch = model.channelById(model.SelectedId);
  if (!ch || !model.isLaidOut(*ch)) return;
  painter.setPen(QPen(Qt::red, 1, Qt::DotLine));
  painter.setBrush(Qt::NoBrush);
  // The frame marks the selected channel in the info panel, from 3 pixels above its band down to
  // its bottom.
  painter.drawRect(QRect(QPoint(1, ch->BandTop - 3), QPoint(plotLeft() - 1, ch->BandTop + ch->BandHeight - 1)));
}
