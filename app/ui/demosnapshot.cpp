/*
 * Saves the program's state before the tour and puts it back afterwards. take() stores the
 * settings pages through the window's own storeSettings into an INI file in a temporary folder,
 * and copies the channel grid, the range table, the page controls, the command states and, when a
 * file is shown, the recorder's recording. restore() reads the settings back first, then writes
 * the tables, then resets the oscilloscope and motor pages, then optionally reopens the recording.
 * Last it restores the command states, the hidden windows and the window's page, state, geometry,
 * title and status texts.
 */
#include "app/ui/demosnapshot.h"

#include <QAction>
#include <QLabel>
#include <QScrollBar>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include "acquisition/ui/motorpage.h"
#include "acquisition/ui/oscpage.h"
#include "app/ui/channelform.h"
#include "app/ui/channeltablewidget.h"
#include "app/ui/mainUnit.h"
#include "app/ui/namelistform.h"
#include "common/ui/controls.h"
#include "functions/functionlist.h"
#include "functions/ui/chFuncFRM.h"
#include "view/ui/MarkerFrm.h"
#include "view/ui/oscdraw.h"

namespace {

// The file lives in the snapshot's temporary folder and is removed with it.
QString settingsFile(const QTemporaryDir& folder) { return folder.filePath("settings.ini"); }

// Commands can be widgets or actions; any other object is ignored.
void setEnabled(QObject* object, bool on) {
  if (auto* widget = qobject_cast<QWidget*>(object)) widget->setEnabled(on);
  if (auto* action = qobject_cast<QAction*>(object)) action->setEnabled(on);
}

// An object that is neither a widget nor an action counts as disabled.
bool isEnabled(const QObject* object) {
  if (auto* widget = qobject_cast<const QWidget*>(object)) return widget->isEnabled();
  if (auto* action = qobject_cast<const QAction*>(object)) return action->isEnabled();
  return false;
}

}  // namespace

TourSnapshot::TourSnapshot() = default;
TourSnapshot::~TourSnapshot() = default;

void TourSnapshot::take(TForm1& form) {
  // The normal geometry keeps the non-maximized size even while the window is maximized.
  window_.geometry = form.normalGeometry();
  window_.state = int(form.windowState());
  window_.page = form.PageControl1->currentIndex();
  window_.title = form.windowTitle();
  // Only status panels 0, 2 and 3 are saved, and restore writes back the same three.
  for (int i : {0, 2, 3}) window_.statusTexts[i] = form.StatusPanel[i]->text();

  // Each take replaces the previous folder. If the folder cannot be created, no settings are
  // stored, and restore skips them.
  settingsFolder_ = std::make_unique<QTemporaryDir>();
  if (settingsFolder_->isValid()) {
    QSettings stored(settingsFile(*settingsFolder_), QSettings::IniFormat);
    form.storeSettings(stored);
    stored.sync();
  }

  channelTable_.clear();
  const GridCells& cells = form.myGrid1->Cells();
  // Row 0 is never copied; each later cell keeps both its text and its value.
  for (int row = 1; row < cells.RowCount(); ++row)
    for (int col = 0; col < cells.ColCount(); ++col)
      channelTable_.push_back({col, row, cells.Text(col, row), cells.Value(col, row)});
  channelTableTag_ = form.channelTable->table().Tag;
  currentCell_ = {form.myGrid1->Col(), form.myGrid1->Row()};
  ranges_ = RangeTable;

  takeRecorder(form);

  OscilloscopePage& osc = *form.oscPage;
  osc_.fields = osc.configurationFields();
  osc_.fromFile = osc.OSCFromFile->isChecked();
  osc_.meter = osc.OSCMeter->isChecked();
  osc_.track = osc.OSCTrack->isChecked();
  osc_.grid = osc.SpeedButton11->isChecked();
  osc_.centre = osc.CentreSinx->isChecked();
  // Restore closes a view's recording only when the view had no channels here.
  osc_.hadChannels = form.draw1->model.channelCount() > 0;

  MotorTesterPage& motor = *form.motorPage;
  motor_.syncVisible = motor.MtSynxVisible->isChecked();
  motor_.fromFile = motor.MtFromFile->isChecked();
  motor_.syncChannel = motor.SyncChannel;
  motor_.hadChannels = form.Draw2->model.channelCount() > 0;

  enabled_.clear();
  const RecorderPage& r = *form.Recorder;
  // Records whether each listed command is enabled, so restore can set it back.
  for (QObject* command : std::initializer_list<QObject*>{
           form.BitBtn1, form.SpeedButton20, form.SaveAction, form.SaveChCfgAction, form.N18, r.SpeedButton5,
           r.SpeedButton7, r.AddFuncBtn, r.KillFunctionButton, r.SpeedButton8})
    enabled_.push_back({command, isEnabled(command)});
  shown_.clear();
  // Restore only hides the windows that were hidden here; it never shows one.
  for (QWidget* window : std::initializer_list<QWidget*>{form.channelForm, form.chFuctionForm, form.namelistfrom})
    shown_.push_back({window, window->isVisible()});
}

void TourSnapshot::takeRecorder(TForm1& form) {
  const ToscDrawWindow& view = *form.draw;
  const OscModel& model = view.model;
  // Resetting first leaves no data from an earlier take. Without a shown file, path stays empty,
  // and restoreRecorder reads that as nothing open.
  recorder_ = {};
  recorder_.saved = form.RecordingSaved;
  recorder_.grid = form.Recorder->SpeedButton2->isChecked();
  recorder_.screenText = form.Recorder->MySuperEdit1->currentText();
  recorder_.tickText = form.Recorder->YAxisTic->currentText();
  if (!model.showingFile()) return;
  recorder_.path = QString::fromStdString(view.filename());
  recorder_.position = view.position();
  recorder_.selectedId = model.SelectedId;
  recorder_.history = form.Recorder->zoomHistory.entries();
  // The index i lines up OffsetA and OffsetB with Channels. Only stored channels are kept.
  for (size_t i = 0; i < model.Channels.size(); ++i) {
    const TChannelRecord& ch = *model.Channels[i].rec;
    if (!ch.isStored()) continue;
    recorder_.layout.push_back(
        {ch.Id, ch.BandHeight, ch.TraceHeight, model.OffsetA[i], model.OffsetB[i], model.isVisible(ch.Id)});
  }
  for (const auto& function : form.Recorder->functions.list()) {
    Function f;
    f.entryName = function->Info.Name;
    // 0 places the function on its source channel and 1 places it elsewhere; restore passes this
    // as applyFunction's item.
    f.placementItem = function->Placement() == kOnSourceChannel ? 0 : 1;
    f.sourceId = function->Source();
    // Parameters are saved as name and text, and restore matches them by name.
    for (const ParamRow& row : paramRows(*function)) f.params.push_back({row.name, row.text});
    recorder_.functions.push_back(std::move(f));
  }
  // Markers are copied by value, so the tour's changes to the live markers leave these untouched.
  for (const auto& marker : model.Markers) recorder_.markers.push_back(*marker);
}

void TourSnapshot::restore(TForm1& form, bool recorderReplaced) {
  // Stored settings are restored first, so the steps below can override them.
  if (settingsFolder_ && settingsFolder_->isValid()) {
    QSettings stored(settingsFile(*settingsFolder_), QSettings::IniFormat);
    form.restoreSettings(stored);
    form.RegAuto1AfterLoad();
  }
  restoreTables(form);
  restoreLivePages(form);
  if (recorderReplaced) restoreRecorder(form);
  {
    // Blocking signals sets the button without running its handler, and the axis is then set
    // directly.
    const QSignalBlocker block(form.Recorder->SpeedButton2);
    form.Recorder->SpeedButton2->setChecked(recorder_.grid);
  }
  form.draw->setShowHorAxis(recorder_.grid);
  for (const auto& [command, on] : enabled_) setEnabled(command, on);
  for (const auto& [window, shown] : shown_)
    if (!shown) static_cast<QWidget*>(window)->hide();

  form.setPage(Page(window_.page));
  form.setWindowState(Qt::WindowStates(window_.state));
  // Geometry is applied only in a normal state, because a maximized or full-screen window keeps
  // the state just set.
  if (!(form.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) form.setGeometry(window_.geometry);
  form.setWindowTitle(window_.title);
  for (int i : {0, 2, 3}) form.StatusPanel[i]->setText(window_.statusTexts[i]);
  // Set last, after everything above that reopened or changed the recording.
  form.RecordingSaved = recorder_.saved;
}

void TourSnapshot::restoreTables(TForm1& form) {
  GridCells& cells = form.myGrid1->Cells();
  for (const Cell& cell : channelTable_) {
    cells.SetText(cell.col, cell.row, cell.text);
    cells.SetValue(cell.col, cell.row, cell.value);
  }
  form.channelTable->table().Tag = channelTableTag_;
  // A saved row of 0 means there was no current cell, and it is left as it is.
  if (currentCell_.second >= 1) form.myGrid1->SetCurrentCell(currentCell_.first, currentCell_.second);
  RangeTable = ranges_;
  // Captions are refreshed from the range table just restored, and the grid is repainted.
  form.channelTable->updateRangeCaptions();
  form.myGrid1->viewport()->update();
}

void TourSnapshot::restoreLivePages(TForm1& form) {
  OscilloscopePage& osc = *form.oscPage;
  // A running oscilloscope is stopped before its controls are set back.
  if (*osc.Running) osc.StopOscilloscope();
  // The mode handlers run only when the box actually changes.
  if (osc.OSCFromFile->isChecked() != osc_.fromFile) {
    osc.OSCFromFile->setChecked(osc_.fromFile);
    osc.OSCFromFileClick();
  }
  osc.applyConfigurationFields(osc_.fields);
  for (auto [button, on] : {std::pair{osc.OSCTrack, osc_.track}, std::pair{osc.SpeedButton11, osc_.grid},
                            std::pair{osc.CentreSinx, osc_.centre}})
    button->setChecked(on);
  osc.OSCMeter->setChecked(osc_.meter);
  // The meter's handler runs every time, so its display follows the restored state.
  osc.OSCMeterClick();
  if (!osc_.hadChannels) form.draw1->closeRecording();

  MotorTesterPage& motor = *form.motorPage;
  // The motor tester is stopped unconditionally.
  motor.StopMotorTester();
  if (motor.MtFromFile->isChecked() != motor_.fromFile) {
    motor.MtFromFile->setChecked(motor_.fromFile);
    motor.OSCFromFileClick2();
  }
  if (motor.MtSynxVisible->isChecked() != motor_.syncVisible) {
    motor.MtSynxVisible->setChecked(motor_.syncVisible);
    motor.CheckBox3Click();
  }
  motor.SyncChannel = motor_.syncChannel;
  if (!motor_.hadChannels) form.Draw2->closeRecording();
}

void TourSnapshot::restoreRecorder(TForm1& form) {
  ToscDrawWindow& view = *form.draw;
  RecorderPage& page = *form.Recorder;
  // Nothing was open before the tour: playback stops, the recording closes, the zoom history is
  // cleared, and only the time base texts come back.
  if (recorder_.path.isEmpty()) {
    page.releaseModes();
    page.stopPlayback();
    view.closeRecording();
    page.zoomHistory.clear();
    page.showSelection();
    page.applyScreenText(recorder_.screenText);
    page.applyTickText(recorder_.tickText);
    return;
  }
  form.openFromCommand(recorder_.path);
  // If the file failed to open, the saved layout, markers and functions are not applied.
  if (!view.model.showingFile()) return;  // the file went meanwhile: the message has said so
  OscModel& model = view.model;
  page.applyScreenText(recorder_.screenText);
  page.applyTickText(recorder_.tickText);
  // Redraws are held until resumeRedraw, so the many layout changes below draw once.
  model.suspendRedraw();
  for (const ChannelLayout& line : recorder_.layout) {
    const int at = model.positionOfId(line.id);
    // Channels whose id is no longer in the recording are skipped.
    if (at < 0) continue;
    model.setVisible(line.id, line.visible);
    model.setBandHeight(line.id, line.band);
    model.setTraceHeight(line.id, line.trace);
    model.OffsetA[size_t(at)] = line.offsetA;
    model.OffsetB[size_t(at)] = line.offsetB;
  }
  // The recording's markers as they were, unsaved changes included.
  while (!model.Markers.empty()) model.deleteTimeMarker(model.Markers.back().get());
  for (const TMarkerInfo& saved : recorder_.markers) {
    TMarkerInfo& marker = model.addTimeMarker(saved.position, saved.color);
    // addTimeMarker takes only the position and colour, so the number and text are copied
    // afterwards.
    marker.number = saved.number;
    marker.text = saved.text;
  }
  form.markerForm->refresh();
  for (const Function& f : recorder_.functions) {
    const auto entry = std::find_if(form.FunctionList.begin(), form.FunctionList.end(),
                                    [&f](const TChFunctionData& d) { return d.Name == f.entryName; });
    // A function is skipped when its entry is no longer in the list or its source channel is gone.
    if (entry == form.FunctionList.end() || !model.channelById(f.sourceId)) continue;
    // The source channel is selected before applyFunction is called.
    model.SelectedId = f.sourceId;
    TChFunction* function = applyFunction(form.Recorder->functions, &*entry, f.placementItem);
    if (!function) continue;
    for (const ParamRow& row : paramRows(*function))
      for (const auto& [name, text] : f.params)
        if (name == row.name) try {
            function->SetParamText(row.param, text);
          } catch (const std::exception&) {
            // A text the function showed reads back; should one fail, its default stays.
          }
  }
  // The saved selection is kept only if that channel still exists; otherwise the current selection
  // stays.
  model.SelectedId = model.channelById(recorder_.selectedId) ? recorder_.selectedId : model.SelectedId;
  model.resumeRedraw();
  // The base lines are computed after the heights are set and redraws resume, then the position is
  // restored and the view redrawn.
  model.computeBaseY();
  view.setPosition(recorder_.position);
  view.redraw();
  page.zoomHistory.clear();
  // The zoom history is rebuilt in its saved order before the scroll bars are updated.
  for (const ZoomHistory::Entry& entry : recorder_.history) page.zoomHistory.push(entry.screenText, entry.position);
  page.UpdateScrollBars();
  page.showSelection();
}
