#include "app/ui/channelform.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/ui/controls.h"
#include "common/ui/qtpaint.h"
#include "recording/formatfloat.h"
#include "view/ui/oscdraw.h"

namespace {

constexpr int kAbsent = -1;  // tag of a tab whose line has no channel
constexpr TColor kAbsentColour = 0x808080;
constexpr int kMaxTraceHeight = 2000;

QString q(const std::string& s) { return QString::fromStdString(s); }

QToolButton* toggle(const char* name, const char* icon, const QString& caption) {
  QToolButton* b = icon ? makeToolButton(name, icon, caption, true) : makeTextButton(name, caption, caption);
  b->setCheckable(true);
  b->setToolButtonStyle(icon ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextOnly);
  b->setText(caption);
  b->setAutoRaise(false);
  return b;
}

QLineEdit* field(const char* name, int chars) {
  auto* e = new QLineEdit;
  e->setObjectName(name);
  e->setMinimumWidth(e->fontMetrics().averageCharWidth() * chars);
  return e;
}

QScrollBar* bar(const char* name, int low, int high) {
  auto* b = new QScrollBar(Qt::Horizontal);
  b->setObjectName(name);
  b->setRange(low, high);
  b->setMinimumWidth(120);
  return b;
}

QIcon swatch(TColor colour) {
  QPixmap pixmap(12, 12);
  pixmap.fill(toQColor(colour));
  return QIcon(pixmap);
}

}  // namespace

TChannelForm::TChannelForm(QWidget* parent) : QDialog(parent) {
  setObjectName("TChannelForm");
  setWindowTitle("Параметры канала");
  setModal(false);
  // The toggles are the channel's settings: a pressed one must show at a glance.
  setStyleSheet("QToolButton:checked { background-color: palette(highlight); color: palette(highlighted-text); }");
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(4);
  RzPageControl1 = new QTabBar;
  RzPageControl1->setObjectName("RzPageControl1");
  RzPageControl1->setExpanding(false);
  RzPageControl1->setDrawBase(true);
  for (int line = 1; line <= 8; ++line) {
    RzPageControl1->addTab(QString::number(line));
    RzPageControl1->setTabData(line - 1, kAbsent);
  }
  layout->addWidget(RzPageControl1);
  layout->addWidget(buildNamePart());
  layout->addWidget(buildDisplayPart());
  auto* lower = new QHBoxLayout;
  lower->addWidget(buildFilterPart());
  lower->addWidget(buildPulsePart(), 1);
  layout->addLayout(lower);
  layout->addLayout(dialogButtonRow(*this, BitBtn1, "BitBtn1", "Закрыть", BitBtn2, "BitBtn2", "Отмена", false));
  connectControls();
}

QWidget* TChannelForm::buildNamePart() {
  auto* part = new QWidget;
  auto* grid = new QGridLayout(part);
  grid->setContentsMargins(0, 0, 0, 0);
  Edit2 = field("Edit2", 24);
  Edit2->setMaxLength(255);
  Edit2Button = new QToolButton;
  Edit2Button->setObjectName("Edit2Button");
  Edit2Button->setText("…");
  Edit2Button->setToolTip("Выбрать из списка наименований");
  EDizmE = field("EDizmE", 8);
  EDizmE->setMaxLength(50);
  MinValE = field("MinValE", 8);
  MaxValE = field("MaxValE", 8);
  MySuperEdit4 = field("MySuperEdit4", 8);
  auto* name = new QHBoxLayout;
  name->addWidget(Edit2, 1);
  name->addWidget(Edit2Button);
  grid->addWidget(new QLabel("Название:"), 0, 0);
  grid->addLayout(name, 0, 1, 1, 3);
  grid->addWidget(new QLabel("Единицы:"), 0, 4);
  grid->addWidget(EDizmE, 0, 5);
  grid->addWidget(new QLabel("Минимум:"), 1, 0);
  grid->addWidget(MinValE, 1, 1);
  grid->addWidget(new QLabel("Максимум:"), 1, 2);
  grid->addWidget(MaxValE, 1, 3);
  grid->addWidget(new QLabel("Цена деления:"), 1, 4);
  grid->addWidget(MySuperEdit4, 1, 5);
  return part;
}

QWidget* TChannelForm::buildDisplayPart() {
  auto* part = new QWidget;
  auto* grid = new QGridLayout(part);
  grid->setContentsMargins(0, 0, 0, 0);
  ScrollBar1 = bar("ScrollBar1", 1, kMaxTraceHeight);
  Watch25 = toggle("Watch25", nullptr, "Показывать");
  SpeedButton12 = toggle("SpeedButton12", "invert", "Инверсия");
  SpeedButton2 = toggle("SpeedButton2", "smooth", "Сглаживание");
  SpeedButton3 = toggle("SpeedButton3", nullptr, "Сильнее");
  grid->addWidget(new QLabel("Высота графика:"), 0, 0);
  grid->addWidget(ScrollBar1, 0, 1, 1, 4);
  grid->addWidget(Watch25, 1, 0);
  grid->addWidget(SpeedButton12, 1, 1);
  grid->addWidget(SpeedButton2, 1, 2);
  grid->addWidget(SpeedButton3, 1, 3);
  grid->setColumnStretch(4, 1);
  return part;
}

QWidget* TChannelForm::buildFilterPart() {
  auto* box = new QGroupBox("Фильтр выбросов");
  auto* grid = new QGridLayout(box);
  Filter1Btn = toggle("Filter1Btn", "spike-filter", "Включен");
  ScrollBar3 = bar("ScrollBar3", 1, 255);
  ScrollBar6 = bar("ScrollBar6", 1, 64);
  grid->addWidget(Filter1Btn, 0, 0, 1, 2);
  grid->addWidget(new QLabel("Порог:"), 1, 0);
  grid->addWidget(ScrollBar3, 1, 1);
  grid->addWidget(new QLabel("Ширина:"), 2, 0);
  grid->addWidget(ScrollBar6, 2, 1);
  return box;
}

QWidget* TChannelForm::buildPulsePart() {
  auto* box = new QGroupBox("Измерение импульсов");
  auto* grid = new QGridLayout(box);
  SPUPBtn = toggle("SPUPBtn", "edge-rise", "Фронт");
  SPDOWNBTN = toggle("SPDOWNBTN", "edge-fall", "Спад");
  SPUPDOWNBTN = toggle("SPUPDOWNBTN", "edge-rise", "Импульс +");
  SPDOWNUPBtn = toggle("SPDOWNUPBtn", "edge-fall", "Импульс −");
  TrackBar1 = new QSlider(Qt::Horizontal);
  TrackBar1->setObjectName("TrackBar1");
  TrackBar1->setRange(0, 255);
  DurationBox = new QCheckBox("Длительность");
  DurationBox->setObjectName("DurationBox");
  DutyBox = new QCheckBox("Скважность");
  DutyBox->setObjectName("DutyBox");
  FreqBox = new QCheckBox("Частота");
  FreqBox->setObjectName("FreqBox");
  rpm = new QCheckBox("Обороты");
  rpm->setObjectName("rpm");
  grid->addWidget(SPUPBtn, 0, 0);
  grid->addWidget(SPDOWNBTN, 0, 1);
  grid->addWidget(SPUPDOWNBTN, 0, 2);
  grid->addWidget(SPDOWNUPBtn, 0, 3);
  grid->addWidget(new QLabel("Уровень:"), 1, 0);
  grid->addWidget(TrackBar1, 1, 1, 1, 3);
  grid->addWidget(DurationBox, 2, 0);
  grid->addWidget(DutyBox, 2, 1);
  grid->addWidget(FreqBox, 2, 2);
  grid->addWidget(rpm, 2, 3);
  return box;
}

void TChannelForm::connectControls() {
  connect(RzPageControl1, &QTabBar::currentChanged, this, &TChannelForm::RzPageControl1Change);
  connect(Edit2, &QLineEdit::textEdited, this, &TChannelForm::Edit2Change);
  connect(Edit2Button, &QToolButton::clicked, this, &TChannelForm::Edit2ButtonClick);
  for (QLineEdit* e : {EDizmE, MinValE, MaxValE, MySuperEdit4})
    connect(e, &QLineEdit::textEdited, this, &TChannelForm::Apply);
  for (QToolButton* b : {SPUPBtn, SPDOWNBTN, SPUPDOWNBTN, SPDOWNUPBtn})
    connect(b, &QToolButton::clicked, this, &TChannelForm::Apply);
  for (QCheckBox* b : {DurationBox, DutyBox, FreqBox, rpm}) connect(b, &QCheckBox::clicked, this, &TChannelForm::Apply);
  connect(TrackBar1, &QSlider::valueChanged, this, &TChannelForm::Apply);
  connect(Watch25, &QToolButton::clicked, this, &TChannelForm::Watch25Click);
  connect(SpeedButton2, &QToolButton::clicked, this, &TChannelForm::SpeedButton2Click);
  connect(SpeedButton12, &QToolButton::clicked, this, &TChannelForm::SpeedButton12Click);
  connect(Filter1Btn, &QToolButton::clicked, this, &TChannelForm::Filter1BtnClick);
  connect(ScrollBar3, &QScrollBar::valueChanged, this, &TChannelForm::FilterScrollChange);
  connect(ScrollBar6, &QScrollBar::valueChanged, this, [this] {
    FilterScrollChange();
    if (onFilterWidthChanged) onFilterWidthChanged();
  });
}

// --- Pointing the window at a view ---

void TChannelForm::showForView(ToscDrawWindow* view) {
  view_ = view;
  current_ = view ? view->model.SelectedId : -1;
  markTabs();
  Fill();
  show();
  raise();
}

void TChannelForm::markTabs() {
  for (int tab = 0; tab < RzPageControl1->count(); ++tab) {
    RzPageControl1->setTabData(tab, kAbsent);
    RzPageControl1->setTabIcon(tab, swatch(kAbsentColour));
  }
  if (!view_) return;
  for (const ChannelLine& line : view_->model.Channels) {
    const int id = line.rec->Id;
    if (id < 1 || id > 8) continue;
    RzPageControl1->setTabData(id - 1, id);
    RzPageControl1->setTabIcon(id - 1, swatch(view_->model.Palette[size_t(id)]));
  }
}

void TChannelForm::highlightTab(int tab) {
  const bool absent = RzPageControl1->tabData(tab).toInt() == kAbsent;
  const TColor colour = absent || !view_ ? kAbsentColour : view_->model.Palette[size_t(tab + 1)];
  RzPageControl1->setStyleSheet(
      QString("QTabBar::tab:selected { border-bottom: 3px solid %1; }").arg(toQColor(colour).name()));
}

// --- Filling ---

void TChannelForm::Fill() {
  if (current_ < 0 || !view_) return;
  const TChannelRecord* ch = view_->model.channelById(current_);
  if (!ch) return;
  filling_ = true;
  std::string name;
  view_->model.nameOfId(current_, name);
  Edit2->setText(q(name));
  EDizmE->setText(ch->UnitsRec ? q(ch->UnitsRec->Units) : QString());
  {
    const QSignalBlocker block(ScrollBar1);
    ScrollBar1->setValue(ch->TraceHeight);
  }
  MySuperEdit4->setText(q(formatFloat("0.00", ch->Scale)));
  Watch25->setChecked(view_->model.VisibleIds[size_t(uint8_t(current_))] != 0);
  SpeedButton2->setChecked(ch->TraceMode != 0);
  SpeedButton3->setEnabled(SpeedButton2->isChecked());
  SpeedButton3->setChecked(ch->TraceMode == 2);
  SpeedButton12->setChecked(ch->Inverted != 0);
  MinValE->setText(q(formatFloat("0.00", ch->MinValue / 100.0)));
  MaxValE->setText(q(formatFloat("0.00", ch->MaxValue / 100.0)));
  for (int tab = 0; tab < RzPageControl1->count(); ++tab)
    if (RzPageControl1->tabData(tab).toInt() == current_) {
      const QSignalBlocker block(RzPageControl1);
      RzPageControl1->setCurrentIndex(tab);
      highlightTab(tab);
    }
  {
    const QSignalBlocker block(TrackBar1);
    TrackBar1->setValue(ch->PulseLevel);
  }
  QApplication::processEvents();
  fillPulse();
  const TChannelRecord* selected = view_->model.channelById(view_->model.SelectedId);
  const bool filtered = selected && selected->FilterThreshold != 0;
  if (filtered) {
    const QSignalBlocker blockThreshold(ScrollBar3), blockWidth(ScrollBar6);
    ScrollBar3->setValue(selected->FilterThreshold);
    ScrollBar6->setValue(selected->FilterWidth);
  }
  Filter1Btn->setChecked(filtered);
  filling_ = false;
}

void TChannelForm::fillPulse() {
  const TChannelRecord* ch = view_->model.channelById(current_);
  if (!ch->PulseMeasure) {
    showEdgeButtons({});
    return;
  }
  const EdgeButtons buttons = edgeButtonsOf(ch->PulseMeasure, ch->PulseEdges, ch->PulseLevelMode);
  showEdgeButtons(buttons);
  DurationBox->setChecked(ch->ShowDuration);
  DutyBox->setChecked(ch->ShowDuty);
  FreqBox->setChecked(ch->ShowFreq);
  rpm->setChecked(ch->ShowRpm);
  FreqBox->setEnabled(DutyBox->isEnabled());
  if (buttons.SPUPBtn || buttons.SPDOWNBTN) DutyBox->setEnabled(false);
  if (buttons.SPUPDOWNBTN || buttons.SPDOWNUPBtn) DutyBox->setEnabled(true);
  if (!FreqBox->isEnabled()) FreqBox->setChecked(false);
  if (!rpm->isEnabled()) rpm->setChecked(false);
}

void TChannelForm::refreshLimits() {
  if (current_ < 0 || !view_ || MinValE->hasFocus() || MaxValE->hasFocus()) return;
  const TChannelRecord* ch = view_->model.channelById(current_);
  if (!ch) return;
  MinValE->setText(q(formatFloat("0.00", ch->MinValue / 100.0)));
  MaxValE->setText(q(formatFloat("0.00", ch->MaxValue / 100.0)));
}

EdgeButtons TChannelForm::edgeButtons() const {
  return {SPUPBtn->isChecked(), SPDOWNBTN->isChecked(), SPUPDOWNBTN->isChecked(), SPDOWNUPBtn->isChecked()};
}

void TChannelForm::showEdgeButtons(const EdgeButtons& b) {
  SPUPBtn->setChecked(b.SPUPBtn);
  SPDOWNBTN->setChecked(b.SPDOWNBTN);
  SPUPDOWNBTN->setChecked(b.SPUPDOWNBTN);
  SPDOWNUPBtn->setChecked(b.SPDOWNUPBtn);
}

// --- Applying ---

void TChannelForm::followDutyBox(std::optional<bool> dutyEnabled) {
  if (dutyEnabled) {
    DutyBox->setEnabled(*dutyEnabled);
    if (!*dutyEnabled) DutyBox->setChecked(false);
  }
  rpm->setEnabled(FreqBox->isEnabled());
  FreqBox->setEnabled(DutyBox->isEnabled());
  if (!FreqBox->isEnabled()) FreqBox->setChecked(false);
}

void TChannelForm::Apply() {
  if (filling_ || current_ < 0 || !view_) return;
  TChannelRecord* ch = view_->model.channelById(current_);
  if (!ch) return;
  const PulseEncoding pulse = encodeEdgeButtons(edgeButtons(), ch->PulseLevelMode);
  followDutyBox(pulse.dutyEnabled);
  view_->model.setTraceHeight(current_, ScrollBar1->value());
  ch->PulseMeasure = pulse.PulseMeasure;
  ch->PulseLevel = uint8_t(TrackBar1->value());
  ch->PulseLevelMode = pulse.PulseLevelMode;
  ch->PulseEdges = pulse.PulseEdges;
  if (ch->UnitsRec) ch->UnitsRec->Units = cutUnits(EDizmE->text().toStdString());
  if (const std::optional<int32_t> low = limitFromText(MinValE->text().toStdString())) ch->MinValue = *low;
  if (const std::optional<int32_t> high = limitFromText(MaxValE->text().toStdString())) ch->MaxValue = *high;
  ch->ShowDuration = DurationBox->isChecked();
  ch->ShowDuty = DutyBox->isChecked();
  ch->TraceMode = SpeedButton2->isChecked() ? 1 : 0;
  ch->ShowFreq = FreqBox->isChecked();
  ch->ShowRpm = rpm->isChecked();
  ch->Scale = scaleFromText(MySuperEdit4->text().toStdString());
  view_->redraw();
}

void TChannelForm::Edit2Change() {
  if (current_ < 0 || !view_) return;
  const std::string name = Edit2->text().toStdString();
  view_->model.renameId(current_, name);
  if (view_->objectName() == "draw" && setTableName && current_ >= 1 && current_ <= 8) setTableName(current_, name);
  view_->model.computeBaseY();
  view_->redraw();
}

void TChannelForm::Edit2ButtonClick() {
  if (current_ < 0 || !view_ || !showNamesList) return;
  const std::optional<NameEntry> chosen = showNamesList();
  TChannelRecord* ch = view_->model.channelById(current_);
  if (!chosen || !ch) return;
  Edit2->setText(q(chosen->name));
  Edit2->setProperty("tag", chosen->type);
  view_->model.renameId(current_, chosen->name);
  ch->TypeCode = chosen->type;
  if (!chosen->nameOnly) {
    if (ch->UnitsRec) ch->UnitsRec->Units = cutUnits(chosen->units);
    ch->MaxValue = chosen->maximum;
    ch->MinValue = chosen->minimum;
    ch->Inverted = chosen->inverted;
    ch->TraceMode = chosen->smoothing;
    ch->Scale = chosen->division / 100.0;
  }
  Fill();
  SpeedButton12Click();
}

void TChannelForm::selectionChanged() { view_->onsetselected(); }

void TChannelForm::Watch25Click() {
  if (current_ < 0 || !view_) return;
  // Lines without a channel count as visible in the view's table; only
  // the channels shown count here.
  int visible = 0;
  for (int id = 1; id <= 8; ++id) visible += view_->model.channelById(id) && view_->model.isVisible(id);
  if (visible < 2) {
    // The last visible line stays, and nothing else changes either.
    Watch25->setChecked(view_->model.VisibleIds[size_t(uint8_t(current_))] != 0);
    return;
  }
  view_->model.setVisible(current_, Watch25->isChecked());
  view_->redraw();
  view_->autoSizeChannels();
  selectionChanged();
}

void TChannelForm::SpeedButton2Click() {
  if (current_ < 0 || !view_) return;
  SpeedButton3->setEnabled(SpeedButton2->isChecked());
  if (TChannelRecord* ch = view_->model.channelById(current_))
    ch->TraceMode = !SpeedButton2->isChecked() ? 0 : SpeedButton3->isChecked() ? 2 : 1;
  view_->redraw();
  selectionChanged();
}

void TChannelForm::SpeedButton12Click() {
  if (current_ < 0 || !view_) return;
  view_->model.setInverted(view_->model.SelectedId, SpeedButton12->isChecked());
  view_->redraw();
  selectionChanged();
}

void TChannelForm::Filter1BtnClick() {
  if (current_ < 0 || !view_) return;
  const int selected = view_->model.SelectedId;
  if (Filter1Btn->isChecked()) {
    view_->model.setFilter(selected, 2);
    const QSignalBlocker block(ScrollBar3);
    ScrollBar3->setValue(2);
    selectionChanged();
  } else {
    view_->model.setFilter(selected, 0);
  }
  view_->redraw();
}

void TChannelForm::FilterScrollChange() {
  if (filling_ || current_ < 0 || !view_ || !Filter1Btn->isChecked()) return;
  const int selected = view_->model.SelectedId;
  for (const ChannelLine& line : view_->model.Channels)
    if (line.rec->Id == selected) line.rec->FilterWidth = uint8_t(ScrollBar6->value());
  view_->model.setFilter(selected, uint8_t(ScrollBar3->value()));
  QApplication::processEvents();
  view_->redraw();
}

void TChannelForm::RzPageControl1Change(int tab) {
  if (tab < 0 || !view_) return;
  const int line = RzPageControl1->tabText(tab).toInt();
  current_ = RzPageControl1->tabData(tab).toInt() == kAbsent ? -line : line;
  highlightTab(tab);
  view_->model.SelectedId = current_;
  view_->redraw();
  Fill();
}

// --- Closing ---

void TChannelForm::closeEvent(QCloseEvent* event) {
  current_ = -1;
  QDialog::closeEvent(event);
}

void TChannelForm::done(int result) {
  current_ = -1;
  QDialog::done(result);
}
