/*
 * Builds a zoom window around its own ToscDrawWindow and wires the span and tick boxes, the scroll
 * bar and the two mode buttons to it. drawzoom opens one. It loads the source view's recording
 * into the new view, narrows that view to one channel sized to its height and copies the channel's
 * filter. It then sets span and tick through the same handlers the boxes use, sizes the scroll bar
 * to the file and shows the window. The scroll bar and the view drive each other, and
 * scrollFromView_ keeps a move started by the view from being sent back to it.
 */
#include "view/ui/ZoomFrm.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <exception>

#include "common/ui/controls.h"
#include "common/ui/userprompt.h"
#include "view/timebasetext.h"
#include "view/ui/oscdraw.h"
#include "view/zoomrules.h"

namespace {

constexpr int kInitialWidth = 760, kInitialHeight = 320;
// The channel's band fills the view but for this many pixels.
constexpr int kBandMargin = 20;

QLineEdit* numberBox(const char* name, const QString& text) {
  auto* box = new QLineEdit(text);
  box->setObjectName(name);
  box->setMaximumWidth(70);
  return box;
}

// Return runs the handler; leaving the box runs it when the text changed.
template <typename Handler>
void onEntry(QLineEdit* box, QObject* context, Handler handler) {
  // Return clears the modified flag first, so the editingFinished that a line edit also emits on
  // Return does not run the handler a second time.
  QObject::connect(box, &QLineEdit::returnPressed, context, [box, handler] {
    box->setModified(false);
    handler();
  });
  QObject::connect(box, &QLineEdit::editingFinished, context, [box, handler] {
    if (!box->isModified()) return;
    box->setModified(false);
    handler();
  });
}

// Scroll bar values are int: negative values become 0 and values past INT_MAX are capped, so a
// long file's frame count cannot wrap.
int clampToInt(int64_t v) { return int(std::clamp<int64_t>(v, 0, INT_MAX)); }

}  // namespace

TZoomForm::TZoomForm(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName("ZoomForm");
  // The form is deleted when it is closed, so a pointer returned by drawzoom must not be used past
  // that.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);

  Panel2 = new QWidget;
  Panel2->setObjectName("Panel2");
  auto* bar = new QHBoxLayout(Panel2);
  bar->setContentsMargins(0, 0, 0, 0);
  HandMove = makeToolButton("HandMove", "hand", "Перемещение записи мышью", true);
  SpeedButton6 = makeToolButton("SpeedButton6", "measure-time", "Измерение времени", true);
  // Drag mode is the starting mode.
  HandMove->setChecked(true);
  Label3 = new QLabel("Развертка, мс:");
  Label3->setObjectName("Label3");
  RlenBox = numberBox("RlenBox", "1000");
  Label7 = new QLabel("Шкала, мс:");
  Label7->setObjectName("Label7");
  YAxisTic = numberBox("YAxisTic", "100");
  BitBtn1 = new QPushButton("Сигнал");
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setToolTip("Звуковой сигнал");
  for (QWidget* w : std::initializer_list<QWidget*>{HandMove, SpeedButton6, Label3, RlenBox, Label7, YAxisTic, BitBtn1})
    bar->addWidget(w);
  bar->addStretch(1);
  layout->addWidget(Panel2);

  draw = new ToscDrawWindow;
  draw->setObjectName("draw");
  draw->setFocusPolicy(Qt::StrongFocus);
  layout->addWidget(draw, 1);
  ScrollBar1 = new QScrollBar(Qt::Horizontal);
  ScrollBar1->setObjectName("ScrollBar1");
  layout->addWidget(ScrollBar1);
  StatusBar1 = new QStatusBar;
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setSizeGripEnabled(false);
  layout->addWidget(StatusBar1);
  resize(kInitialWidth, kInitialHeight);

  connect(ScrollBar1, &QScrollBar::valueChanged, this, &TZoomForm::ScrollBar1Change);
  onEntry(YAxisTic, this, [this] { YAxisTicChange(); });
  onEntry(RlenBox, this, [this] { RlenBoxChange(); });
  connect(SpeedButton6, &QToolButton::clicked, this, &TZoomForm::SpeedButton6Click);
  connect(HandMove, &QToolButton::clicked, this, &TZoomForm::HandMoveClick);
  connect(BitBtn1, &QPushButton::clicked, this, [] { QApplication::beep(); });
  // A hand drag and any change of the view's position both move the bar through followView.
  draw->onhandmove.connect([this] { followView(); });
  draw->onChangePosition.connect([this] { followView(); });
  // Messages from the model are shown in a box over this window.
  draw->model.onmessage = [this](const std::string& text) { userprompt::message(this, QString::fromStdString(text)); };
}

// The bar follows a drag on the view without moving the view back.
void TZoomForm::followView() {
  // setValue emits valueChanged, which reaches ScrollBar1Change; the flag stops that handler from
  // setting the view's position again.
  scrollFromView_ = true;
  ScrollBar1->setValue(clampToInt(draw->position()));
  scrollFromView_ = false;
}

void TZoomForm::ScrollBar1Change() {
  if (!scrollFromView_) draw->setPosition(ScrollBar1->value());
}

void TZoomForm::YAxisTicChange() {
  // ticksTimeOfTick gives nothing for text it cannot parse, and then the view keeps its step.
  const std::optional<int32_t> ticks = ticksTimeOfTick(YAxisTic->text().toStdString());
  if (!ticks) {
    userprompt::message(this, "Введите шкалу разверки правильно");
    return;
  }
  // A zero step is replaced by the text "2" and the handler runs again on it; setText leaves the
  // box unmodified, so editingFinished does not run it a third time.
  if (*ticks == 0) {
    YAxisTic->setText("2");
    YAxisTicChange();
    return;
  }
  draw->TicksTime = *ticks;
  draw->update();
}

void TZoomForm::RlenBoxChange() {
  const std::optional<int32_t> span = parseWholeNumber(RlenBox->text().toStdString());
  // A negative or unparseable span is refused with a message, and the view is left unchanged.
  if (!span || *span < 0) {
    userprompt::message(this, "Введите длину разверки правильно");
    return;
  }
  // A zero span becomes 1 ms, and the handler runs again on that text.
  if (*span == 0) {
    RlenBox->setText("1");
    RlenBoxChange();
    return;
  }
  draw->setScreenLengthMS(*span);
  // Setting the same position again clamps it to the new scroll maximum, which depends on the span
  // through samplesPerScreen.
  draw->setPosition(draw->position());
  const std::optional<int32_t> tick = parseWholeNumber(YAxisTic->text().toStdString());
  if (!tick) {
    userprompt::message(this, "Введите шкалу разверки правильно");
    return;
  }
  // zoomTickForSpan may propose a new step for the new span; when it does, the box shows it and
  // YAxisTicChange hands it to the view.
  if (const std::optional<int32_t> newTick = zoomTickForSpan(*span, *tick)) {
    YAxisTic->setText(QString::number(*newTick));
    YAxisTicChange();
  }
  draw->redraw();
  // One arrow step of the bar is one pixel's worth of frames, and never less than 1.
  ScrollBar1->setSingleStep(clampToInt(std::max<int64_t>(draw->samplesPerPixel(), 1)));
}

void TZoomForm::SpeedButton6Click() {
  // The meter and hand buttons exclude each other: checking meter unchecks hand, and unchecking
  // meter checks hand again.
  draw->setMetermode(SpeedButton6->isChecked());
  HandMove->setChecked(!SpeedButton6->isChecked());
}

void TZoomForm::HandMoveClick() {
  // A click always leaves hand checked, even when it was checked already, and it turns off both
  // zoom and meter modes.
  HandMove->setChecked(true);
  SpeedButton6->setChecked(false);
  draw->setZoomMode(false);
  draw->setMetermode(false);
}

// --- Opening ---

TZoomForm* drawzoom(QWidget* owner, const ToscDrawWindow& source, int64_t bpos, int32_t rlen, int channel) {
  // step records the last stage reached, and the error message reports it.
  int step = 0;
  auto* form = new TZoomForm(owner);
  ToscDrawWindow& view = *form->draw;
  OscModel& model = view.model;
  try {
    // The view's final size before the channel's height is taken from it.
    form->layout()->activate();
    // Redraws are held while the view is set up, so the load, the channel settings and the span
    // each skip their pass; resumeRedraw comes after span and tick are set.
    model.suspendRedraw();
    step = 1;
    view.readRecording(source.filename(), kShowRecording);
    step = 2;
    form->channelId = channel;
    // Only the chosen channel is visible.
    model.setVisibleIds({channel});
    // The band fills the view's height less the margin, but never less than the model's minimum
    // channel height; a 260-pixel view gives 240.
    const int band = std::max(view.height() - kBandMargin, model.minchheight);
    model.setBandHeight(channel, band);
    model.setTraceHeight(channel, band);
    // The zoomed channel is filtered the same way as in the source view.
    model.setFilter(channel, source.model.filterOf(channel));
    model.SelectedId = channel;
    step = 3;
    std::string name;
    model.nameOfId(channel, name);
    form->StatusBar1->showMessage(QString::fromStdString(name));
    step = 4;
    // From here on, a change of window height scales bands and offsets by the ratio of the heights
    // (see applyScaleWithWindow).
    view.ScaleWithWindow = true;
    form->RlenBox->setText(QString::number(rlen));
    // RlenBoxChange applies the span; the tick box is then overwritten with zoomTickOfSpan's step
    // for rlen.
    form->RlenBoxChange();
    form->YAxisTic->setText(QString::number(zoomTickOfSpan(rlen)));
    form->YAxisTicChange();
    view.setShowHorAxis(true);
    model.resumeRedraw();
    view.setPosition(bpos);
    view.redraw();
    step = 5;
    // The range covers the file's frames and the page step is one screen of frames; both are
    // clamped to int.
    form->ScrollBar1->setRange(0, clampToInt(view.filelen()));
    form->ScrollBar1->setSingleStep(clampToInt(std::max<int64_t>(view.samplesPerPixel(), 1)));
    form->ScrollBar1->setPageStep(clampToInt(std::max<int64_t>(view.samplesPerScreen(), 1)));
    {
      // The blocker keeps this setValue from reaching ScrollBar1Change, since the view already
      // stands at that position.
      const QSignalBlocker block(form->ScrollBar1);
      form->ScrollBar1->setValue(clampToInt(view.position()));
    }
    step = 6;
    form->show();
    // The value readout under the mouse is turned on.
    view.TrackMVoltage = true;
    form->setWindowTitle(QString::fromStdString(name) + "   [" +
                         QFileInfo(QString::fromStdString(source.filename())).fileName() + "]");
    step = 7;
  } catch (const std::exception& e) {
    // Any std::exception thrown in the steps is reported with the step reached and its text.
    userprompt::message(
        owner, QString("Error in procedure TForm1.drawzoom %1\n%2").arg(step).arg(QString::fromUtf8(e.what())));
    // The form is deleted later, from the event loop, and the caller receives nullptr.
    form->deleteLater();
    return nullptr;
  }
  return form;
}
