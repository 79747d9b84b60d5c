/*
 * Drives a scripted guided tour of the main window. N12Click saves the window's state, points both
 * live pages' replay hooks at the tour's current file, and runs the sections from the chosen one
 * up to the motor tester. Each section is a chain of step dialogs with simulated pointer gestures
 * between them. Every step suspends the workers that are running while its dialog is up and
 * resumes them afterwards; a false step, or a stopped Pointer, ends the chain. finish then undoes
 * what begin set, wherever the chain stopped, and while the tour is active an application-wide
 * event filter drops the user's own input.
 */
#include "app/ui/demotour.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>

#include "acquisition/ranges.h"
#include "acquisition/ui/motorpage.h"
#include "acquisition/ui/oscpage.h"
#include "app/appfiles.h"
#include "app/ui/analysistools.h"
#include "app/ui/channelform.h"
#include "app/ui/channeltablewidget.h"
#include "app/ui/demoform.h"
#include "app/ui/demosnapshot.h"
#include "app/ui/demothreads.h"
#include "app/ui/mainUnit.h"
#include "app/ui/namelistform.h"
#include "common/ui/mygrid.h"
#include "common/ui/userprompt.h"
#include "functions/ui/chFuncFRM.h"
#include "tools/ui/SinchroplayFRM.h"
#include "view/ui/ZoomFrm.h"
#include "view/ui/oscdraw.h"

namespace {

// The recordings of the tour, in the demonstration folder.
const char* const kIgnitionFile = "primary ign MMC Chellendger 6G72.osd";
const char* const kEngineFile = "SUZUKI_ESCUDO_96_H25A.osd";
const char* const kCapacitiveFile = "Capa_ok.osd";
const char* const kMotorFile = "g16a.osd";

constexpr int kStepPauseMs = 100;  // after each step dialog
constexpr int kWindowWidth = 800, kWindowHeight = 600;
constexpr int kMotorScreenItem = 10;        // MTScreenLength's item at the start and in the raster
constexpr int kSyncLevel = 253;             // ScrollBar7 for the demonstration recording
constexpr int kBreakdownLevel = 140;        // ScrollBar8
constexpr int kFirstPictureMs = 5000;       // real time a live page may take to show something
// Steps() counts only answered, non-skipped steps, and the first of them is the page's start, so
// two means at least one loop step has been answered.
constexpr int kFirstOscilloscopeSteps = 2;  // the start and one read

const QString kButtonsText =
    "Кнопки управления аналогичные кнопкам в закладке \"самописец\" имеют аналогичное действие.";

}  // namespace

// The tour is a child of the form, and so is the step dialog, so Qt deletes both with the form.
DemoTour::DemoTour(TForm1& form) : QObject(&form), form_(form) {
  tourFolder = QString::fromStdString(demoFolder());
  DEMOFORM = new TDEMOFORM(&form);
}

DemoTour::~DemoTour() {
  Pointer.stop();
  // A worker that has already ended passes through endWorker harmlessly: Terminate and wait return
  // at once, and a finished worker is not deleted there.
  for (DemoWorker* worker : {oscilloscopeWorker(), motorWorker()}) endWorker(worker);
}

DemoWorker* DemoTour::oscilloscopeWorker() const { return osc_.data(); }
DemoWorker* DemoTour::motorWorker() const { return motor_.data(); }

// --- Start and end ---

void DemoTour::N12Click(int tag) {
  // active_ is set in begin and cleared only at the end of finish, so a click while a tour runs
  // does nothing.
  if (active_) return;
  begin();
  userprompt::message(&form_,
                      "Режим демонстрации! Нажмите ОК и следуйте инструкциям (Смотрим, Читаем, нажимаем на ОК в "
                      "появляющихся окошках)");
  // When this first step is refused, no section runs, but finish below still restores everything
  // begin changed.
  if (step("МЫШКУ НЕ ТРОГАЕМ ВООБЩЕ! Когда появится вот такое окошко, чтобы нажать ОК - нажимаем клавишу "
           "\"пробел\"")) {
    // runFrom indexes its table by this enum value, so the enum must keep the table's order. Tag 1
    // starts at the recorder, tag 2 at the oscilloscope, tag 3 at the motor tester, and any other
    // tag at the channel table.
    const Section first = tag == 1 ? Recorder : tag == 2 ? Oscilloscope : tag == 3 ? MotorTester : Channels;
    runFrom(first);
  }
  finish();
}

void DemoTour::begin() {
  // These flags are reset per tour, so finish drops only ranges this tour lent and restores
  // recordings only if this tour opened one.
  active_ = true;
  rangesFilled_ = openedRecordings_ = false;
  // The Pointer gets the same scale as the workers created below, so gestures and live loops are
  // paced alike.
  Pointer.timeScale = timeScale;
  Pointer.restart();
  // The snapshot is taken before anything is changed, and finish restores from it.
  snapshot_ = std::make_unique<TourSnapshot>();
  snapshot_->take(form_);

  OscilloscopePage& osc = *form_.oscPage;
  MotorTesterPage& motor = *form_.motorPage;
  // The workers are created suspended. step resumes only workers it found running and suspended
  // itself.
  osc_ = new TDemoOSCTr(osc, timeScale);
  motor_ = new TDemoMtTr(motor, timeScale);
  // The page hooks are saved and replaced. A lambda capturing this returns currentFile_ at the
  // moment a page asks, so the file must be set before a page is started.
  oscReplayFile_ = osc.chooseReplayFile;
  motorReplayFile_ = motor.chooseReplayFile;
  osc.chooseReplayFile = motor.chooseReplayFile = [this] { return currentFile_; };
  // These motor tester controls are saved because the motor tester section overwrites them.
  savedScrollBar7_ = motor.ScrollBar7->value();
  savedMTInv_ = motor.MTInv->isChecked();
  savedMTinv2_ = motor.MTinv2->isChecked();

  form_.showNormal();
  form_.resize(kWindowWidth, kWindowHeight);
  motor.MTScreenLength->setCurrentIndex(kMotorScreenItem);
  // This first path is not checked for existence. Later files go through useDemoFile, which checks
  // them.
  currentFile_ = QDir(tourFolder).filePath(kIgnitionFile);
  qApp->installEventFilter(this);
}

void DemoTour::runFrom(Section first) {
  using SectionRun = bool (DemoTour::*)();
  const SectionRun sections[] = {&DemoTour::channelsSection, &DemoTour::recorderSection, &DemoTour::functionsSection,
                                 &DemoTour::oscilloscopeSection, &DemoTour::motorTesterSection};
  // The loop stops at the first section that returns false, and the remaining sections are
  // skipped.
  for (int s = first; s <= MotorTester; ++s)
    if (!(this->*sections[s])()) return;
}

// The workers end, the live loops stop, and the program gets back what it
// had before the tour, however the tour ended.
void DemoTour::finish() {
  Pointer.stop();
  qApp->removeEventFilter(this);
  OscilloscopePage& osc = *form_.oscPage;
  MotorTesterPage& motor = *form_.motorPage;
  // The motor tester section sets index 0. finish puts 1 back, not a saved value.
  motor.CLSYNCCHBOX->setCurrentIndex(1);
  // The workers are ended before the pages stop. A step still queued on the GUI thread finds
  // terminated_ set and is skipped, so no loop step runs after this line.
  for (DemoWorker* worker : {oscilloscopeWorker(), motorWorker()}) endWorker(worker);
  if (*osc.Running) osc.StopOscilloscope();
  // The oscilloscope is stopped only if it is running; the motor tester is stopped
  // unconditionally.
  motor.StopMotorTester();
  osc.chooseReplayFile = oscReplayFile_;
  motor.chooseReplayFile = motorReplayFile_;
  motor.ScrollBar7->setValue(savedScrollBar7_);
  motor.MTInv->setChecked(savedMTInv_);
  motor.MTinv2->setChecked(savedMTinv2_);
  // These are zoom windows the recorder section may have left open.
  for (TZoomForm* zoom : form_.findChildren<TZoomForm*>()) zoom->close();
  form_.analysisTools->closeSynchroplay();
  form_.namelistfrom->hide();
  dropDemoRanges();
  // openedRecordings_ tells restore whether a demonstration recording replaced what was loaded.
  snapshot_->restore(form_, openedRecordings_);
  snapshot_.reset();
  // Clearing active_ lets N12Click start a new tour, which takes a fresh snapshot.
  active_ = false;
}

bool DemoTour::step(const QString& text) {
  // Once the tour is stopped, every later step returns false at once without showing its dialog.
  if (Pointer.stopped()) return false;
  // Only running workers are suspended here and resumed later. A step already queued for them sees
  // suspended_ and is skipped (kSkipped), so the page does not advance while the dialog is up.
  std::vector<DemoWorker*> held;
  for (DemoWorker* worker : {oscilloscopeWorker(), motorWorker()})
    if (worker && worker->Running()) {
      worker->Suspend();
      held.push_back(worker);
    }
  // The dialog sits 20 px inside the window's right edge and 60 px below its top. For example,
  // with the window's right edge at 900 and a hint width of 300, its corner x is 580.
  const QPoint corner = form_.geometry().topRight() + QPoint(-DEMOFORM->sizeHint().width() - 20, 60);
  const bool ok = DEMOFORM->showStep(text, corner);
  // On refusal the held workers stay suspended, and finish ends them.
  if (!ok) return false;
  // The main window is made active again after the dialog closes, before the tour sends its next
  // input.
  form_.activateWindow();
  Pointer.wait(kStepPauseMs);
  for (DemoWorker* worker : held) worker->Resume();
  // The held workers are resumed first, and a stop during the pause still makes the step return
  // false.
  return !Pointer.stopped();
}

void DemoTour::Cancel() {
  if (!active_) return;
  Pointer.stop();
  // Rejecting a visible dialog makes showStep return false, so the step in progress ends the tour.
  if (DEMOFORM->isVisible()) DEMOFORM->reject();
}

// A stray click or key of the person watching would break the script; only
// the step dialog (and a message box over it) takes the mouse and the
// keyboard. What the tour itself sends is not spontaneous and passes.
bool DemoTour::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel: {
      auto* widget = qobject_cast<QWidget*>(watched);
      // Synthesised events and events for non-widgets pass untouched.
      if (!event->spontaneous() || !widget) break;
      const QWidget* window = widget->window();
      // The step dialog passes, and so does any modal window other than the main form, such as a
      // message box.
      if (window == DEMOFORM || (window != &form_ && window->isModal())) break;
      // Returning true swallows the event before the watched widget sees it.
      return true;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

// --- Demonstration files and ranges ---

bool DemoTour::useDemoFile(const QString& name) {
  const QString path = QDir(tourFolder).filePath(name);
  // A missing file stops the tour after the message; the caller's false ends its section.
  if (!QFileInfo::exists(path)) {
    userprompt::message(
        &form_, "Не найден файл с данными " + QDir::toNativeSeparators(path) + "\n\r" + "Демонстрация прервана.");
    Pointer.stop();
    return false;
  }
  // currentFile_ changes only to a file that exists.
  currentFile_ = path;
  return true;
}

bool DemoTour::openDemoFile(const QString& name) {
  if (!useDemoFile(name)) return false;
  ChannelTableModel& table = form_.channelTable->table();
  GridCells& cells = form_.myGrid1->Cells();
  // Before the recording is opened, every input row is cleared and set to disabled, with range
  // column value 1.
  for (int row = 1; row <= kInputLines; ++row) {
    cells.clearRow(row);
    cells.SetValue(kColEnable, row, 0);
    cells.SetValue(kColRange, row, 1);
  }
  table.Tag = 1;
  form_.myGrid1->viewport()->update();
  // This is set before opening, so restore knows a recording was opened even if opening fails.
  openedRecordings_ = true;
  form_.OpenRecording(currentFile_, false);
  // Success is judged by whether the view shows a file, not by OpenRecording itself.
  return form_.draw->model.showingFile();
}

// Without an instrument the table has no ranges to step through; the tour
// lends it two.
void DemoTour::fillDemoRanges() {
  // Ranges are lent only to an empty table. Ranges already present stay untouched, and
  // rangesFilled_ stays false, so dropDemoRanges will not clear them.
  if (RangeTable.count != 0) return;
  // There are two ranges, 0..1500 and 0..15000, and every availability slot of both is set to 1.
  RangeTable.count = 2;
  RangeTable.bottoms[0] = RangeTable.bottoms[1] = 0;
  RangeTable.tops[0] = 1500;
  RangeTable.tops[1] = 15000;
  for (int range = 0; range < 2; ++range) RangeTable.availability[size_t(range)].fill(1);
  form_.channelTable->updateRangeCaptions();
  rangesFilled_ = true;
}

void DemoTour::dropDemoRanges() {
  if (!rangesFilled_) return;
  // Only the count is reset; the bounds written above stay in the arrays.
  RangeTable.count = 0;
  form_.channelTable->updateRangeCaptions();
  rangesFilled_ = false;
}

// --- Driving controls ---

void DemoTour::toggle(QAbstractButton* button) {
  Pointer.glideTo(button);
  Pointer.clickButton(button);
}

void DemoTour::setDown(QAbstractButton* button, bool down) {
  // The button is clicked only when its state differs. For example, a SpeedButton3 that is already
  // down is left alone.
  if (button->isChecked() != down) toggle(button);
}

void DemoTour::enterText(QComboBox* box, const QString& text) {
  Pointer.glideTo(box);
  // A stop during the glide leaves the box's text unchanged.
  if (Pointer.stopped()) return;
  box->setEditText(text);
  // A Return press and release follow the text, so the box commits it as it would for a typed
  // entry.
  Pointer.key(box, true, Qt::Key_Return);
  Pointer.key(box, false, Qt::Key_Return);
}

// A point on a channel's band, `across` (0..1) of the plot's width.
QPoint DemoTour::pointOnChannel(ToscDrawWindow& view, int id, double across) const {
  const TChannelRecord* ch = view.model.channelById(id);
  // For example, with a view 800 wide and InfoPanelWidth 90: left is 100, the span is 680, and
  // across 0.5 gives x 440.
  const int left = view.model.InfoPanelWidth + 10;
  const int x = left + int((view.width() - left - 20) * across);
  // y is the middle of the channel's band, or the view's middle when the id is not found, then
  // clamped 5 px inside the view.
  const int y = ch ? (ch->BandTop + ch->BandBottom) / 2 : view.height() / 2;
  return {x, std::clamp(y, 5, view.height() - 5)};
}

void DemoTour::glideToChannel(ToscDrawWindow& view, int id, double across) {
  Pointer.glideTo(&view, pointOnChannel(view, id, across));
}

// --- 1. The channel table ---

bool DemoTour::channelsSection() {
  // Ranges are lent before the first dialog, so the range column has entries to step through.
  fillDemoRanges();
  TmyGrid& grid = *form_.myGrid1;
  QWidget* cells = grid.viewport();
  if (!step("1. Настройка каналов осуществляется в закладке \"Каналы\"")) return false;
  form_.setPage(Page::Channels);

  if (!step("   Выбор каналов для записи. Либо двойной щелчок мыши либо клавиша пробел. Если галочка есть - канал "
            "выбран."))
    return false;
  Pointer.glideToCell(grid, 0, 3);
  Pointer.press(cells);
  for (int i = 0; i < 4; ++i) Pointer.DoubleClick(cells);
  Pointer.glideToCell(grid, 0, 2);
  Pointer.press(cells);
  Pointer.DoubleClick(cells);

  if (!step("   Ввод наименования. Либо вручную либо из списка. Список вызывается нажатем на кнопочку (справа от "
            "вводимого наименования) или просто на ENTER"))
    return false;
  // The cell becomes current as a click makes it; a real click there could
  // land on the cell's list button, whose modal list would stop the tour.
  Pointer.glideToCell(grid, 1, 2);
  grid.SetCurrentCell(1, 2);
  Pointer.wait(500);
  Pointer.typeIntoCell(grid, 1, 2, "Наименование");
  // At the cell's button; the tour shows the list itself, without the
  // button's modal wait for a choice.
  Pointer.glideToCellEnd(grid, 1, 2);
  TNamelistfrom& list = *form_.namelistfrom;
  // The list is shown only if the tour is still running, 60 px right and 120 px down from the
  // form's corner.
  if (!Pointer.stopped()) {
    list.move(form_.geometry().topLeft() + QPoint(60, 120));
    list.show();
  }

  if (!step("Выбираем подходящее или вводим новое")) return false;
  // The min with lines - 1 keeps each pick inside the list. With three entries the picks are 1
  // then 2; an empty list gives -1, which the check below rejects.
  const int lines = int(list.entries().size());
  list.selectIndex(std::min(1, lines - 1));
  Pointer.wait(500);
  list.selectIndex(std::min(5, lines - 1));
  Pointer.wait(1500);

  if (!step("Нажимаем ENTER")) return false;
  Pointer.wait(1200);
  list.hide();
  const int chosen = list.selectedIndex();
  // The name and type are written to row 2 only for a valid selection.
  if (chosen >= 0 && chosen < lines) {
    const NameEntry& entry = list.entries()[size_t(chosen)];
    form_.channelTable->table().setName(2, entry.name);
    grid.SetValue(kColName, 2, entry.type);
    grid.redrawCell(1, 2);
  }

  if (!step("   Выбор диапазона измерений для записи. Либо двойной щелчок мыши либо клавиша пробел.")) return false;
  Pointer.glideToCell(grid, 2, 2);
  for (int i = 0; i < 2; ++i) Pointer.DoubleClick(cells);
  // Rows 3, 5 and 4 each get a press and three double clicks.
  for (int row : {3, 5, 4}) {
    Pointer.glideToCell(grid, 2, row);
    Pointer.press(cells);
    for (int i = 0; i < 3; ++i) Pointer.DoubleClick(cells);
  }

  const bool ok = step(
      "Теперь можно нажать на кнопку \"запись\", ввести имя файла и нажать ок! Сейчас мы этого делать не будем, а "
      "просто откроем имеющийся файл (Меню файл - загрузить).");
  // Ranges are dropped whether or not the step was accepted, so the loan lasts only this section;
  // finish covers earlier exits.
  dropDemoRanges();
  return ok;
}

// --- 2. The recorder ---

bool DemoTour::recorderSection() {
  RecorderPage& page = *form_.Recorder;
  ToscDrawWindow& view = *form_.draw;
  if (!step("Данные в файле - запись сигнала в первичной цепи катушек зажигания мицубиси челленджера 97г.в. "
            "двигатель 6g72"))
    return false;
  if (!openDemoFile(kIgnitionFile)) return false;

  if (!step("Выровняем размер по высоте окна")) return false;
  Pointer.glideTo(page.AutoSizeBtn);
  Pointer.tapButton(page.AutoSizeBtn);

  if (!step("Горизонтальная сетка")) return false;
  Pointer.glideTo(page.SpeedButton2);
  for (int i = 0; i < 2; ++i) {
    Pointer.buttonDown(page.SpeedButton2);
    Pointer.wait(500);
    Pointer.buttonUp(page.SpeedButton2);
    Pointer.wait(500);
  }

  // This is the id of the first shown channel, or 1 when the view has none.
  const int first = view.model.channelCount() > 0 ? view.model.idAt(0) : 1;
  if (!step("Для перемещения по данным используйте скроллбар внизу или можно нажать левую кнопку мыши и, удерживая "
            "ее, двигать ей"))
    return false;
  glideToChannel(view, first, 0.8);
  // Two drags from 0.8 to 0.2 and then to 0.5 of the width move the view back and forth.
  Pointer.drag(&view, pointOnChannel(view, first, 0.2));
  Pointer.drag(&view, pointOnChannel(view, first, 0.5));

  if (!step("Измерение амплитуды исследуемого сигнала. Нажать левую кнопку мыши и, удерживая ее, двигать ей"))
    return false;
  toggle(page.SpeedButton1);
  glideToChannel(view, first, 0.2);
  Pointer.drag(&view, pointOnChannel(view, first, 0.7), Qt::RightButton);
  Pointer.wait(2000);

  if (!step("Измерение временных характеристик. Нажать левую кнопку мыши и, удерживая ее, двигать ей")) return false;
  toggle(page.SpeedButton6);
  glideToChannel(view, first, 0.3);
  Pointer.drag(&view, pointOnChannel(view, first, 0.6));
  Pointer.wait(2000);
  // The second toggle releases the time tool again.
  toggle(page.SpeedButton6);

  if (!step("Увеличение фрагмента. Нажать левую кнопку мыши и, удерживая ее, двигать ей. Отпустили - новое окно"))
    return false;
  setDown(page.SpeedButton3, true);
  glideToChannel(view, first, 0.4);
  // The end point is 15 px lower, so the dragged area has a height.
  Pointer.drag(&view, pointOnChannel(view, first, 0.55) + QPoint(0, 15));
  Pointer.wait(2000);

  if (!step("Для возврата к предудыщему виду жмем клавишу BACKSPAСE")) return false;
  // The view gets focus first, so the Backspace below reaches it.
  view.setFocus();
  Pointer.key(&view, true, Qt::Key_Backspace);
  Pointer.key(&view, false, Qt::Key_Backspace);

  if (!step("Для увеличения фрагмента в новом окне - делаем все тоже самое но с нажатой Ctrl")) return false;
  setDown(page.SpeedButton3, true);
  glideToChannel(view, first, 0.3);
  Pointer.drag(&view, pointOnChannel(view, first, 0.45) + QPoint(0, 15), Qt::LeftButton, Qt::ControlModifier);
  Pointer.wait(2000);
  for (TZoomForm* zoom : form_.findChildren<TZoomForm*>()) zoom->close();

  if (!step("Изменение длины развертки")) return false;
  enterText(page.MySuperEdit1, "100 ms");
  Pointer.wait(2000);
  enterText(page.MySuperEdit1, "5 ms");
  Pointer.wait(2000);

  if (!step("Специальные виды отображения. Синхронное воспроизведение: запись показывается так, как показал бы её "
            "осциллограф, от перехода к переходу"))
    return false;
  toggle(page.SpeedButton7);
  TSynchroplayform& player = *form_.analysisTools->synchroplayform;
  for (QToolButton* button : {player.SpeedButton4, player.OfsBtn, player.drCenter, player.allcenter}) {
    toggle(button);
    Pointer.wait(6000);
  }
  toggle(player.SpeedButton8);
  form_.analysisTools->closeSynchroplay();
  page.releaseModes();
  page.takeHandTool();
  page.autoSize();
  // A stop during the gestures above returns false, which ends runFrom even though no step was
  // refused.
  return !Pointer.stopped();
}

// --- 3. Channel functions ---

bool DemoTour::functionsSection() {
  RecorderPage& page = *form_.Recorder;
  ToscDrawWindow& view = *form_.draw;
  TChFuctionForm& functions = *form_.chFuctionForm;
  if (!step("Откроем другой файл и применим к нему функцию канала")) return false;
  if (!openDemoFile(kEngineFile)) return false;
  page.autoSize();
  setDown(page.SpeedButton2, true);

  if (!step("Рассмотрим каналы 3 и 7. Выглядят они мало-информативно!")) return false;
  if (!step("Измененим длину развертки (для наглядности)")) return false;
  enterText(page.MySuperEdit1, "5 sec");

  if (!step("Щелкнем на 3 канале правой кнопкой мыши, чтобы выбрать его")) return false;
  glideToChannel(view, 3, 0.5);
  Pointer.press(&view, Qt::RightButton);
  if (!step("В появившемся окне Выберем нужную функцию")) return false;
  // If applying fails because the tour stopped, the result is false. If the function is simply not
  // offered, the result is true, so the rest of this section is skipped but the tour goes on to
  // the oscilloscope.
  if (!applyFunction("DUTY%")) return !Pointer.stopped();

  if (!step("Канал 3 превратился в график, отображающий скважность (DUTY)в %")) return false;
  setDown(page.SpeedButton1, true);
  glideToChannel(view, 3, 0.1);
  Pointer.drag(&view, pointOnChannel(view, 3, 0.9), Qt::RightButton, {}, 60);

  if (!step("Перейдем к каналу 7. Но, применим к нему другую функцию - измерение частоты. Так как этот канал - "
            "датчик положения коленчатого вала."))
    return false;
  glideToChannel(view, 7, 0.5);
  Pointer.press(&view, Qt::RightButton);
  if (!applyFunction("Измерение Частоты")) return !Pointer.stopped();

  if (!step("Канал 7 превратился в график, отображающий частоту сигнала (в данном случае прямо пропорциональную "
            "частоте вращения двигателя."))
    return false;
  if (!step("Видно, что в момент увеличения оборотов график накладывается на соседние-это не красиво. Исправим это!"))
    return false;
  toggle(page.AddFuncBtn);
  const int scaleRow = paramRow(functions, "Шкала ГЦ");
  // paramRow gives -1 when the row is missing. The glide and, later, the typing are then skipped
  // while the steps continue.
  if (scaleRow > 0) Pointer.glideToCell(*functions.myGrid1, 1, scaleRow);

  if (!step("Иcправим значение \"Шкала ГЦ\". Поставим 10000. (в данном случае пол периода колебания = 1 градусу "
            "поворота коленвала.)"))
    return false;
  if (scaleRow > 0 && !Pointer.stopped()) {
    functions.myGrid1->SetCurrentCell(1, scaleRow);
    Pointer.typeIntoCell(*functions.myGrid1, 1, scaleRow, "10000");
    // The change handler is called only after the value was typed without a stop.
    if (!Pointer.stopped()) functions.myGrid1ChangeCellData();
  }

  if (!step("При изменении значений параметров функций канала - изменения происходят сразу! Нажимать "
            "\"Применить\" не надо!)"))
    return false;
  Pointer.glideTo(functions.BitBtn2);
  Pointer.clickButton(functions.BitBtn2);

  if (!step("Обратите внимание на провал на 7 канале. Эта запись сделана с частотой 20 кГц на канал, и на "
            "быстрых фронтах датчика её не хватает."))
    return false;
  // The result of the last step is the section's result.
  return step(
      "Нынешний прибор оцифровывает 400 кГц на все каналы: при 7 каналах это около 57 кГц на канал, и "
      "такого провала не будет.");
}

// Opens the function window for the selected channel, picks the function
// and applies it; false when it is not offered.
bool DemoTour::applyFunction(const QString& name) {
  TChFuctionForm& window = *form_.chFuctionForm;
  toggle(form_.Recorder->AddFuncBtn);
  // The window is expected to open from the button. If it is not visible, the function is reported
  // as not offered.
  if (Pointer.stopped() || !window.isVisible()) return false;
  const int item = window.ComboBox1->findText(name);
  if (item < 0) return false;
  Pointer.pickItem(window.ComboBox1, item);
  // If the pick did not land on the item, the index is set directly, and the combo's handler is
  // then called explicitly either way.
  if (window.ComboBox1->currentIndex() != item) window.ComboBox1->setCurrentIndex(item);
  window.ComboBox1Click();
  Pointer.glideTo(window.BitBtn1);
  Pointer.clickButton(window.BitBtn1);
  return !Pointer.stopped();
}

// The grid row of a function parameter, or -1.
int DemoTour::paramRow(TChFuctionForm& window, const QString& name) const {
  // Names are matched in column 0 from row 1, so row 0 is never matched.
  for (int row = 1; row < window.myGrid1->RowCount(); ++row)
    if (window.myGrid1->Text(0, row) == name) return row;
  return -1;
}

// --- 4. The oscilloscope ---

bool DemoTour::oscilloscopeSection() {
  OscilloscopePage& page = *form_.oscPage;
  ToscDrawWindow& view = *form_.draw1;
  if (!step("2. Осциллограф. Перейдем в закладку \"Осциллограф\"")) return false;
  form_.setPage(Page::Oscilloscope);

  if (!step(kButtonsText)) return false;
  if (!step("Сейчас включено воспроизведение из файла (вместо прибора). Нажимаем \"Запуск\"")) return false;
  // The page's click handler is called directly after the box is checked here.
  if (!page.OSCFromFile->isChecked()) {
    page.OSCFromFile->setChecked(true);
    page.OSCFromFileClick();
  }
  toggle(page.OscInitBtn);
  Pointer.wait(1000);
  // The lambda reads osc_ when it is called, so it follows the worker replaced further down.
  letShow(osc_, [this] { return osc_->Steps() >= kFirstOscilloscopeSteps; });

  if (!step("Включим синхронизацию по спаду/подъему")) return false;
  toggle(page.OSCSYNCHbtn);
  pickLevel(view, 0);

  if (!step("Сейчас синхронизация активна на одном из каналов. Включим ее по всем каналам.")) return false;
  toggle(page.drCenter);
  Pointer.wait(600);

  if (!step("Изменим Длину развертки.")) return false;
  pickEntry(page.ComboBox5, 3);

  if (!step("Включим режим наложения каналов друг на друга.")) return false;
  toggle(page.allcenter);
  Pointer.wait(3000);
  toggle(page.allcenter);
  // The first worker ends and the oscilloscope stops before the new file, and drCenter and the
  // sweep are put back for the next run.
  endWorker(osc_);
  if (*page.Running) page.StopOscilloscope();
  if (page.drCenter->isChecked()) page.drCenter->click();
  pickEntry(page.ComboBox5, 5);

  if (!step("Откроем другой файл. И включим вычисления параметров сигнала в реальном времени")) return false;
  // The new file is set before the new worker and the start, because the page's hook reads
  // currentFile_ when it starts.
  if (!useDemoFile(kCapacitiveFile)) return false;
  osc_ = new TDemoOSCTr(page, timeScale);
  toggle(page.OscInitBtn);
  Pointer.wait(1000);
  letShow(osc_, [this] { return osc_->Steps() >= kFirstOscilloscopeSteps; });

  if (!step("Включим Синхронизацию по второму каналу.")) return false;
  toggle(page.OSCSYNCHbtn);
  pickLevel(view, 1);
  Pointer.wait(2000);

  if (!step("Теперь внимание!!!. Используем \"Измерение длительности частоты\", но при этом удерживаем нажатой "
            "клавишу \"Ctrl\""))
    return false;
  toggle(page.OSCMeter);
  // This is the second shown channel's id, or 1; the third falls back to the second the same way.
  const int second = view.model.channelCount() > 1 ? view.model.idAt(1) : 1;
  glideToChannel(view, second, 0.3);
  Pointer.drag(&view, pointOnChannel(view, second, 0.5), Qt::LeftButton, Qt::ControlModifier);
  Pointer.wait(2000);

  if (!step("Теперь двойной щелчок мыши на выбранном канале")) return false;
  pulseReadouts(view, second);

  if (!step("Так можно делать сразу с несколькими каналами, например сделаем аналогичное с третьим каналом."))
    return false;
  const int third = view.model.channelCount() > 2 ? view.model.idAt(2) : second;
  pulseReadouts(view, third);
  form_.channelForm->hide();
  return !Pointer.stopped();
}

// The level picker: a short drag low on the channel's band (a fifth of its
// height above the bottom, where the demonstration signals cross); the
// release ends the picking.
void DemoTour::pickLevel(ToscDrawWindow& view, int position) {
  // Positions outside the shown channels are ignored.
  if (position < 0 || position >= view.model.channelCount()) return;
  const int id = view.model.idAt(position);
  const TChannelRecord* ch = view.model.channelById(id);
  QPoint at = pointOnChannel(view, id, 0.5);
  // For example, a band from 100 to 200 gives y = 200 - 20 = 180.
  if (ch) at.setY(ch->BandBottom - (ch->BandBottom - ch->BandTop) / 5);
  Pointer.glideTo(&view, at);
  Pointer.drag(&view, at + QPoint(0, 6), Qt::LeftButton, {}, 3);  // the level follows the moving pointer
}

// Opens the channel options of the channel by a double click and ticks its
// three pulse readouts one by one.
void DemoTour::pulseReadouts(ToscDrawWindow& view, int id) {
  glideToChannel(view, id, 0.5);
  Pointer.press(&view, Qt::RightButton);
  Pointer.DoubleClick(&view);
  TChannelForm& options = *form_.channelForm;
  if (Pointer.stopped() || !options.isVisible()) return;
  for (QCheckBox* box : {options.DurationBox, options.DutyBox, options.FreqBox}) {
    // Only unticked readouts are clicked, but each one still gets its 2 s pause.
    if (!box->isChecked()) {
      Pointer.glideTo(box, QPoint(8, box->height() / 2));
      Pointer.clickButton(box);
    }
    Pointer.wait(2000);
  }
}

void DemoTour::pickEntry(QComboBox* box, int item) {
  Pointer.pickItem(box, item);
  if (Pointer.stopped() || box->currentIndex() == item) return;
  // The fallback also emits activated, so slots connected to a user's choice run as if it were
  // made by hand.
  box->setCurrentIndex(item);
  emit box->activated(item);
}

// On a slow machine the worker may not have shown anything yet when the
// wait is over: the next explanation waits for its first picture (or its
// end), a few seconds at most.
void DemoTour::letShow(DemoWorker* worker, const std::function<bool()>& shown) {
  if (!worker) return;
  // The wait ends when the worker has finished or shown returns true, and never lasts more than
  // kFirstPictureMs. shown is captured by reference, which holds because waitUntil returns before
  // letShow does.
  Pointer.waitUntil([worker, &shown] { return worker->isFinished() || shown(); }, kFirstPictureMs);
}

// A worker that ran frees itself when its thread ends; one that never
// started has no thread to do it.
void DemoTour::endWorker(DemoWorker* worker) {
  if (!worker) return;
  // A suspended worker is woken by Terminate's wakeAll and leaves its loop.
  worker->Suspend();
  worker->Terminate();
  // This wait runs on the GUI thread, where a queued step would run. It cannot hang on that step,
  // because handStep polls terminated_ every 10 ms and returns -1. A worker that never started
  // returns at once and is deleted below.
  worker->wait();
  if (!worker->isFinished()) delete worker;
}

// --- 5. The motor tester ---

bool DemoTour::motorTesterSection() {
  MotorTesterPage& page = *form_.motorPage;
  if (!step("3. Мотортестер. Перейдем в закладку \"Мотортестер\"")) return false;
  // The synchronisation settings are set before the file and the page switch. finish restores
  // CLSYNCCHBOX to 1 afterwards.
  page.CLSYNCCHBOX->setCurrentIndex(0);
  page.SyncChannel = 2;
  page.ScrollBar8->setValue(kBreakdownLevel);
  if (!useDemoFile(kMotorFile)) return false;
  page.Igntype->setCurrentIndex(0);
  page.IgntypeChange();
  form_.setPage(Page::MotorTester);
  // Sync channel visibility is turned off here so that the later toggle turns it on.
  if (page.MtSynxVisible->isChecked()) {
    page.MtSynxVisible->setChecked(false);
    page.CheckBox3Click();
  }

  if (!step(kButtonsText)) return false;
  if (!step("Сейчас включено воспроизведение из файла " + QDir::toNativeSeparators(currentFile_))) return false;
  // These three values were saved in begin and are put back by finish.
  page.ScrollBar7->setValue(kSyncLevel);
  page.MTinv2->setChecked(true);
  page.MTInv->setChecked(true);
  if (!page.MtFromFile->isChecked()) {
    page.MtFromFile->setChecked(true);
    page.OSCFromFileClick2();
  }
  toggle(page.MotorTestStart);
  Pointer.wait(4000);
  // The page counts as showing something once its texts count is above zero.
  letShow(motor_, [&page] { return page.texts().count > 0; });

  if (!step("Для работы в режиме мотортестрера необходимо: 1 канал - емкостный датчик, 3 канал - индуктивный "
            "датчик. Диапазоны измерений (-1.5 до +1.5)"))
    return false;
  if (!step("Включим видимость синхронизирующео канала!")) return false;
  toggle(page.MtSynxVisible);
  Pointer.wait(5000);

  if (!step("Изменим Длительность развертки! В данном режиме длительность разверки = длительность развертки одного "
            "цилиндра, а не всей шкалы"))
    return false;
  // Item 8 is used only here; the raster step puts kMotorScreenItem back.
  pickEntry(page.MTScreenLength, 8);
  Pointer.wait(4000);

  if (!step("Регуляторы в нижней левой части окна - для настройки уровней синхронизации")) return false;
  Pointer.wait(2000);

  if (!step("Включим другой режим отображения")) return false;
  toggle(page.RasterButton);
  Pointer.wait(4000);
  pickEntry(page.MTScreenLength, kMotorScreenItem);
  Pointer.wait(4000);
  toggle(page.ParadButton);
  Pointer.wait(4000);

  if (!step("Демонстрация окончена!")) return false;
  // The tour ends on the channel page before finish restores the saved state.
  form_.setPage(Page::Channels);
  return true;
}
