/*
 * Runs the cylinder pressure dock: its buttons find an engine cycle on the pressure channel, or
 * take the visible screen as one cycle, then move the view to show it and keep two base markers at
 * the cycle's ends. An overlay hooked into the view's channel drawing lays the strokes between
 * those markers. BitBtn1Click handles the find, next-cycle and screen-as-cycle buttons, chosen by
 * each button's tag; findAndShowCycle searches from the last cycle's end and gives the view a new
 * position, and then placeMarks moves the markers. startX_/endX_ hold the cycle's ends while the
 * markers are absent, and the marker pointers are dropped whenever the view may have freed them.
 */
#include "tools/ui/PSSensorFRM.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "common/numbertext.h"
#include "common/ui/qtpaint.h"
#include "tools/viewmarkers.h"
#include "view/ui/oscdraw.h"

namespace {

constexpr TColor kCycleMarkColor = 0xFF0000;  // blue
// The level marker's starting position, and the search level while no level marker exists.
constexpr int kInitialLevel = 150;
constexpr TColor kLevelMarkerColor = clYellow;
constexpr double kAutoScale = 0.8;
const char* const kNothingFound = "Ничего не найдено, возмоно неверно задан уровень синхронизации";
const char* const kNoPressureChannel = "Необходимо чтобы один из каналов имел тип \"Датчик давления в цилиндре\"";
// Rows of the header strip, measured from the band's top; the dead-centre boxes and the stroke
// names sit between them.
constexpr int kHeaderTop = 4, kHeaderBottom = 19;

// The caller sets the "tag" property that the clicked handler reads to pick BitBtn1Click's action.
QPushButton* button(const char* name, const char* caption, const char* tip) {
  auto* b = new QPushButton(caption);
  b->setObjectName(name);
  b->setToolTip(tip);
  return b;
}

// Text centred on x between the rows top..bottom.
void centredText(QPainter& canvas, int x, int top, int bottom, const QString& text) {
  const int w = canvas.fontMetrics().horizontalAdvance(text);
  // The rectangle is one pixel wider than the text's advance on each side, and AlignCenter places
  // the text inside it.
  canvas.drawText(QRect(x - w / 2 - 1, top, w + 2, bottom - top), Qt::AlignCenter, text);
}

// A text on a filled box with a white frame, centred on x from y down.
void boxedText(QPainter& canvas, int x, int y, const QString& text, const QColor& fill, const QColor& ink) {
  const QFontMetrics metrics = canvas.fontMetrics();
  // Six pixels of margin either side of the text; the box is two pixels taller than one line.
  const int w = metrics.boundingRect(text).width() + 12;
  const QRect box(x - w / 2, y, w, metrics.height() + 2);
  canvas.fillRect(box, fill);
  canvas.setPen(Qt::white);
  canvas.drawRect(box);
  canvas.setPen(ink);
  canvas.drawText(box, Qt::AlignCenter, text);
}

}  // namespace

TPSSensorForm::TPSSensorForm(ToscDrawWindow* view, QWidget* parent)
    : QDockWidget("Давление в цилиндре", parent), view_(view) {
  setObjectName("PSSensorForm");
  // A modal message box unless replaced; showMessage is a public std::function, so another handler
  // can take its place.
  showMessage = [this](const QString& text) { QMessageBox::information(this, windowTitle(), text); };
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  BitBtn1 = button("BitBtn1", "Найти ВМТ", "Найти верхнюю мёртвую точку по датчику давления");
  BitBtn1->setProperty("tag", int(kFindTag));
  BitBtn2 = button("BitBtn2", "Следующий цикл", "Следующий цикл двигателя");
  BitBtn2->setProperty("tag", int(kNextCycleTag));
  // Stays disabled until a search has found a cycle; findAndShowCycle enables it on success and
  // refresh disables it again.
  BitBtn2->setEnabled(false);
  BitBtn3 = button("BitBtn3", "Экран — цикл", "Считать видимый экран одним циклом");
  BitBtn3->setProperty("tag", int(kScreenCycleTag));
  BitBtn4 = button("BitBtn4", "Уровень", "Маркер уровня синхронизации на канале давления");
  for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4}) layout->addWidget(b);
  Label1 = new QLabel("Задержка, мс");
  Label1->setObjectName("Label1");
  MySuperEdit1 = new QLineEdit;
  MySuperEdit1->setObjectName("MySuperEdit1");
  // The delay is kept between runs (what the settings storage did).
  MySuperEdit1->setText(QSettings().value("PSSensorForm/Delay", "0").toString());
  // Stored and the view repainted when editing ends, because the overlay's marker angles depend on
  // the delay.
  connect(MySuperEdit1, &QLineEdit::editingFinished, this, [this] {
    QSettings().setValue("PSSensorForm/Delay", MySuperEdit1->text());
    view_->update();
  });
  auto* delayRow = new QHBoxLayout;
  delayRow->addWidget(Label1);
  delayRow->addWidget(MySuperEdit1);
  layout->addLayout(delayRow);
  layout->addStretch(1);
  setWidget(body);
  // Only the three tagged buttons go through BitBtn1Click; the tag is read from the property at
  // click time.
  for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3})
    connect(b, &QPushButton::clicked, this, [this, b] { BitBtn1Click(b->property("tag").toInt()); });
  connect(BitBtn4, &QPushButton::clicked, this, &TPSSensorForm::BitBtn4Click);
}

TPSSensorForm::~TPSSensorForm() = default;

// --- Markers ---

bool TPSSensorForm::markersPresent() const {
  // Both pointers must still be registered with the model, so a null or removed marker counts as
  // absent; startX/endX and the overlay depend on this check.
  return view_->model.hasBaseMarker(startMarker) && view_->model.hasBaseMarker(endMarker);
}

void TPSSensorForm::createMarkers() {
  // Any old pair is removed first, so repeated calls never stack markers.
  removeMarkers();
  // Without a file shown no markers are made, and startX()/endX() fall back to the saved
  // startX_/endX_.
  if (!view_->model.showingFile()) return;
  startMarker = view_->model.addBaseMarker(false, startX_, kCycleMarkColor, "");
  endMarker = view_->model.addBaseMarker(false, endX_, kCycleMarkColor, "");
}

void TPSSensorForm::removeMarkers() {
  for (TMarkerAInfo** m : {&startMarker, &endMarker}) {
    // Only markers the model still holds are removed; the pointer is set to null in either case.
    if (view_->model.hasBaseMarker(*m)) view_->model.removeBaseMarker(*m);
    *m = nullptr;
  }
}

// While both markers exist, their possibly dragged positions win over the saved ones.
int32_t TPSSensorForm::startX() const { return markersPresent() ? startMarker->position : startX_; }
int32_t TPSSensorForm::endX() const { return markersPresent() ? endMarker->position : endX_; }

// The view was drawn at the cycle's screen: the marks go to its ends.
void TPSSensorForm::placeMarks() {
  // Does nothing unless a find or the screen-as-cycle action set the flag; the flag is cleared at
  // the end, so each arming places the markers once.
  if (!placingMarks) return;
  const PassGeometry& g = view_->pass.geometry();
  // The cycle's frame indices become screen columns through the geometry of the last pass, so this
  // must follow the view's change of position.
  startX_ = int32_t(xOfFrame(g, view_->position(), Cycle.cycleStart));
  endX_ = int32_t(xOfFrame(g, view_->position(), Cycle.cycleEnd));
  // Without markers only the saved ends change, and createMarkers uses them next.
  if (markersPresent()) {
    startMarker->position = startX_;
    endMarker->position = endX_;
  }
  placingMarks = false;
}

void TPSSensorForm::refresh() {
  // The view freed the level marker with the old channels and dropped its
  // base markers; none of the pointers may be followed again.
  startMarker = endMarker = levelMarker = nullptr;
  pressureChannelId = pressureChannelPosition = -1;
  Cycle = PressureCycle{};
  // The same starting ends as the member initialisers.
  startX_ = -100;
  endX_ = -20000;
  BitBtn2->setEnabled(false);
  // A visible window needs its markers on the new recording now; a hidden one gets them at its
  // next show.
  if (isVisible()) createMarkers();
}

void TPSSensorForm::showEvent(QShowEvent* event) {
  // When the guarded view is gone, only the base event runs.
  if (!view_) return QDockWidget::showEvent(event);
  createMarkers();
  // The view calls this for each channel band it draws; drawOverlay ignores every band except the
  // pressure channel's.
  view_->onDrawChannel = [this](QPainter& canvas, int position, int bandBottom, int bandTop) {
    drawOverlay(canvas, position, bandBottom, bandTop);
  };
  view_->update();
  QDockWidget::showEvent(event);
}

void TPSSensorForm::hideEvent(QHideEvent* event) {
  if (!view_) return QDockWidget::hideEvent(event);
  // The markers' current, possibly dragged, positions are saved before the markers go, so the next
  // show recreates them in the same place.
  startX_ = startX();
  endX_ = endX();
  removeMarkers();
  dropChannelMarker(view_->model, levelMarker);
  // Unhooked so the view no longer calls into the hidden window.
  view_->onDrawChannel = nullptr;
  view_->update();
  QDockWidget::hideEvent(event);
}

void TPSSensorForm::closeEvent(QCloseEvent* event) {
  if (!view_) return QDockWidget::closeEvent(event);
  view_->onDrawChannel = nullptr;
  // Grid display is restored on the pressure channel, but only if that channel still exists.
  if (TChannelRecord* ch = view_->model.channelById(pressureChannelId)) {
    ch->ShowGrid = 1;
    view_->redraw();
  }
  QDockWidget::closeEvent(event);
}

void TPSSensorForm::BitBtn4Click() {
  // A channel is chosen only when none is set or the set id no longer exists; the screen-as-cycle
  // tag lets the selected channel serve when no pressure sensor channel exists.
  if (pressureChannelId < 0 || !view_->model.channelById(pressureChannelId)) {
    if (!choosePressureChannel(kScreenCycleTag)) return;
  }
  // Any previous level marker is dropped first, so this window keeps at most one.
  dropChannelMarker(view_->model, levelMarker);
  levelMarker = view_->model.addChannelMarker(pressureChannelId, false, 0, kInitialLevel, kLevelMarkerColor, "px", 255);
  view_->update();
}

// --- Finding the cycle ---

// The first channel of the pressure sensor's type; for the screen-as-cycle
// action the selected channel when there is none.
bool TPSSensorForm::choosePressureChannel(int tag) {
  const OscModel& m = view_->model;
  int id = -1;
  // The loop stops at the first match, because id < 0 is part of its condition.
  for (int position = 0; position < m.channelCount() && id < 0; ++position)
    if (m.channelAt(position)->TypeCode == kPressureSensorType) id = m.idAt(position);
  if (id < 0 && tag == kScreenCycleTag && m.channelById(m.SelectedId)) id = m.SelectedId;
  if (id < 0) return false;
  pressureChannelId = id;
  // Both are kept: the position indexes channelAt and is compared with the band being drawn, while
  // the id survives reordering checks through channelById.
  pressureChannelPosition = m.positionOfId(id);
  return true;
}

// The highest pressure on screen: the smallest of the per-column minimum
// codes over the plot, as the last drawing left them.
uint8_t TPSSensorForm::smallestCodeOnScreen() const {
  const TChannelRecord* ch = view_->model.channelAt(pressureChannelPosition);
  const DrawPass& pass = view_->pass;
  // With no frames drawn it returns 255, the largest code.
  if (pass.framesDrawn() == 0) return 255;
  int32_t smallest = 255;
  for (int64_t x = pass.firstColumn(); x <= pass.lastColumn(); ++x) {
    // Loop columns are screen x, but ColMin is indexed from the plot's left edge; columns outside
    // 0..kMaxPlotColumns-1 are skipped.
    const int64_t c = x - pass.geometry().plotLeft;
    if (c >= 0 && c < kMaxPlotColumns) smallest = std::min(smallest, ch->ColMin[size_t(c)]);
  }
  return uint8_t(smallest);
}

void TPSSensorForm::nothingFound() {
  // The redraw suspended by BitBtn1Click is resumed before the modal message, so the view does not
  // stay frozen behind it.
  view_->model.resumeRedraw();
  showMessage(kNothingFound);
}

bool TPSSensorForm::findAndShowCycle() {
  // The level marker's position, or kInitialLevel when there is none, clamped to a code from 0 to
  // 255; for example, a marker at 300 searches at 255.
  const uint8_t level = uint8_t(std::clamp(levelMarker ? levelMarker->position : kInitialLevel, 0, 255));
  // Each search starts kTdcSearchOffset past the previous cycle's end, which is how "next cycle"
  // steps forward.
  Cycle.searchStart = Cycle.cycleEnd + kTdcSearchOffset;
  // Disabled during the search and enabled only on success, so a failed search leaves "next cycle"
  // unavailable.
  BitBtn2->setEnabled(false);
  if (!findNextTdc(view_->model, pressureChannelPosition, level, Cycle)) {
    nothingFound();
    return false;
  }
  BitBtn2->setEnabled(true);
  const CycleScreen screen = screenForCycle(Cycle, view_->freq());
  view_->model.resumeRedraw();
  // Set before the view moves, so placeMarks puts the markers at the cycle's ends on the new
  // screen.
  placingMarks = true;
  // At least 1 ms, so a very short cycle cannot give a screen length of zero.
  view_->setScreenLengthMS(std::max(1, screen.screenLengthMS));
  view_->setPosition(screen.position);  // a new time base: a full pass
  placeMarks();
  if (onScreenChanged) onScreenChanged();
  return true;
}

void TPSSensorForm::BitBtn1Click(int tag) {
  OscModel& m = view_->model;
  if (!m.showingFile()) return;
  // Redraw stays suspended through the action; every return below resumes it, either directly or
  // through nothingFound or findAndShowCycle.
  m.suspendRedraw();
  // Cancels any arming left over from before.
  placingMarks = false;
  if (!markersPresent()) createMarkers();
  // "Next cycle" keeps the channel already chosen; only the other two actions choose again.
  if (tag == kFindTag || tag == kScreenCycleTag) {
    if (!choosePressureChannel(tag)) {
      m.resumeRedraw();
      // Only the find reports a missing pressure channel; the screen action returns silently.
      if (tag == kFindTag) showMessage(kNoPressureChannel);
      return;
    }
  }
  // Covers "next cycle" pressed with no channel ever chosen (position -1), or a chosen channel
  // that is gone.
  if (pressureChannelPosition < 0 || !m.channelAt(pressureChannelPosition)) {
    m.resumeRedraw();
    return;
  }
  if (tag == kScreenCycleTag) {
    // The visible screen becomes the cycle, and no search runs.
    Cycle = screenAsCycle(view_->position(), view_->freq(), view_->ScreenLengthMS());
    placingMarks = true;
    m.resumeRedraw();
    view_->redraw();
    // Follows the redraw because placeMarks reads the pass geometry.
    placeMarks();
    return;
  }
  if (tag == kFindTag) {
    // A level marker is created when none is alive; it then starts at kInitialLevel.
    if (!channelMarkerAlive(m, levelMarker)) {
      levelMarker = nullptr;
      BitBtn4Click();
    }
    // Still no marker, because no channel could be chosen, or a negative level: there is nothing
    // to search with.
    if (!channelMarkerAlive(m, levelMarker) || levelMarker->position < 0) return nothingFound();
    view_->fitChannel(pressureChannelId, kAutoScale);
    // The priming search starts kTdcSearchOffset past the current view position.
    Cycle.cycleEnd = uint32_t(view_->position());
    Cycle.searchStart = Cycle.cycleEnd + kTdcSearchOffset;
    // The level is worked out again from the lowest code on the fitted screen and the marker's
    // current level, and the marker moves to it.
    levelMarker->position = syncLevelFor(smallestCodeOnScreen(), uint8_t(std::clamp(levelMarker->position, 0, 255)));
    // This first search only primes Cycle; findAndShowCycle then searches from its cycleEnd and
    // shows what it finds.
    BitBtn2->setEnabled(findNextTdc(m, pressureChannelPosition, uint8_t(levelMarker->position), Cycle));
  }
  if (!findAndShowCycle()) return;
  if (m.redrawSuspended()) m.resumeRedraw();
}

// --- The overlay ---

// Frames between two columns, from the pass's frame tables on the plot and
// in proportion beyond it.
int64_t TPSSensorForm::samplesBetween(int32_t x1, int32_t x2) const {
  const int32_t left = view_->plotLeft(), right = left + view_->plotWidth();
  // The frame tables are used only when both columns lie on the plot and x2 falls inside
  // kFrameTableColumns.
  if (x1 >= left && x2 <= right && x2 < kFrameTableColumns)
    return view_->pass.FirstFrame[size_t(x2)] - view_->pass.FirstFrame[size_t(x1)];
  const int32_t w = std::max(1, view_->plotWidth());
  // Outside the plot the count is proportional: 200 columns on a 1000-column plot with 50 000
  // frames per screen gives 10 000 frames. plotWidth is held at 1 or more.
  return int64_t(x2 - x1) * view_->samplesPerScreen() / w;
}

std::optional<StrokeLayout> TPSSensorForm::strokeLayout() const {
  if (!markersPresent()) return std::nullopt;
  return layOutStrokes(startX(), endX(), samplesBetween(startX(), endX()), view_->freq());
}

void TPSSensorForm::drawOverlay(QPainter& canvas, int position, int bandBottom, int bandTop) {
  // Only the pressure channel's band, and only while both markers exist.
  if (position != pressureChannelPosition || !markersPresent()) return;
  const std::optional<StrokeLayout> layout = strokeLayout();
  if (!layout) return;
  // The first band's content starts two pixels lower.
  const int32_t top = position == 0 ? bandTop + 2 : bandTop;
  const int32_t bottom = bandBottom;
  canvas.save();
  canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
  canvas.setFont(arialFont(8));
  const QFontMetrics metrics = canvas.fontMetrics();
  // Half the widths of the BMT and HMT labels extend the header past the first and last dead
  // centres so those labels fit inside it.
  const int halfBmt = metrics.horizontalAdvance("BMT") / 2, halfHmt = metrics.horizontalAdvance("HMT") / 2;
  const QRect header(QPoint(layout->x[0] - 4 - halfBmt, top + kHeaderTop),
                     QPoint(layout->x[4] + 4 + halfHmt, top + kHeaderBottom));
  canvas.fillRect(header, Qt::gray);
  canvas.setPen(Qt::white);
  canvas.drawRect(header);
  // Five dead centres bound four strokes; each one gets a dotted line, a label box in the header
  // and its angle at the band's bottom.
  for (size_t k = 0; k < 5; ++k) {
    const int x = layout->x[k];
    canvas.setPen(QPen(Qt::white, 1, Qt::DotLine));
    canvas.drawLine(x, top + 24, x, bottom - 15);
    const QString dc = QString::fromStdString(layout->deadCentres[k]);
    const int w = metrics.horizontalAdvance(dc);
    const QRect box(x - w / 2 - 2, top + kHeaderTop + 1, w + 4, kHeaderBottom - kHeaderTop - 2);
    canvas.fillRect(box, Qt::darkGray);
    canvas.setPen(Qt::white);
    canvas.drawRect(box);
    canvas.setPen(Qt::yellow);
    canvas.drawText(box, Qt::AlignCenter, dc);
    centredText(canvas, x, bottom - 12, bottom - 2, QString::fromStdString(layout->angles[k]));
    // Each stroke name is centred between two neighbouring dead centres.
    if (k < 4)
      centredText(canvas, (x + layout->x[k + 1]) / 2, top + kHeaderTop, top + kHeaderBottom,
                  QString::fromStdString(layout->strokes[k]));
  }
  if (!layout->speed.empty()) {
    canvas.setFont(arialFont(15));
    // The speed is centred over the third stroke, between x[2] and x[3].
    boxedText(canvas, (layout->x[2] + layout->x[3]) / 2, top + 30, QString::fromStdString(layout->speed),
              toQColor(view_->backgroundColor), Qt::white);
  }
  drawMarkerAngles(canvas, top, *layout);
  canvas.restore();
}

// The crank angles of the base markers A and B and the angle between them;
// a delay adds the angle where the marker's event really was, the delay
// earlier.
std::array<std::string, 3> TPSSensorForm::markerAngleTexts(const StrokeLayout& layout) const {
  const OscModel& m = view_->model;
  // With fewer than two base markers, three empty texts are returned.
  if (m.baseMarkers.size() < 2) return {};
  const int32_t startX = layout.x[0], endX = layout.x[4];
  const double delayMs = readNumberText(MySuperEdit1->text().toStdString());
  // The delay in frames, rounded: 2 ms at 50 000 Hz gives 100 frames.
  const int64_t delayFrames = std::llround(delayMs * view_->freq() / 1000);
  const PassGeometry& g = view_->pass.geometry();
  // The screen width of the delay in the current pass: the column of cycleStart minus the column
  // of the frame delayFrames earlier.
  const int64_t shift = xOfFrame(g, view_->position(), Cycle.cycleStart) -
                        xOfFrame(g, view_->position(), int64_t(Cycle.cycleStart) - delayFrames);
  const int32_t a = m.baseMarkers[0]->position, b = m.baseMarkers[1]->position;
  // The third angle places b - a from the cycle's start, so it gives the angle between the markers
  // whatever A's own position.
  return {crankAngleText(a, startX, endX, shift), crankAngleText(b, startX, endX, shift),
          std::to_string(crankAngle(startX + (b - a), startX, endX)) + "°"};
}

// The marker texts in the second stroke, in the markers' colours, with a
// small triangle before the angle between them.
void TPSSensorForm::drawMarkerAngles(QPainter& canvas, int32_t top, const StrokeLayout& layout) {
  const OscModel& m = view_->model;
  // Nothing is drawn when base markers are hidden or fewer than two exist.
  if (!view_->BaseMarkersVisible() || m.baseMarkers.size() < 2) return;
  const std::array<std::string, 3> texts = markerAngleTexts(layout);
  canvas.setFont(arialFont(11));
  // The texts start 10 pixels into the second stroke.
  const int x = layout.x[1] + 10;
  const int line = canvas.fontMetrics().height();
  int y = top + 30;
  for (size_t k = 0; k < 2; ++k) {
    canvas.setPen(toQColor(m.baseMarkers[k]->color));
    canvas.drawText(QPoint(x, y + canvas.fontMetrics().ascent()), QString::fromStdString(texts[k]));
    y += line;
  }
  // An 8-pixel triangle whose apex sits at the top of the third line.
  const QPoint triangle[3] = {{x, y + 8}, {x + 8, y + 8}, {x + 4, y}};
  canvas.setPen(Qt::white);
  canvas.setBrush(Qt::white);
  canvas.drawPolygon(triangle, 3);
  canvas.drawText(QPoint(x + 12, y + canvas.fontMetrics().ascent()), QString::fromStdString(texts[2]));
}
