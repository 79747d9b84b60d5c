// The recorder page "самописец": the recorder view draw with its scroll bars,
// the time-per-screen box MySuperEdit1 and the tick box YAxisTic, the
// recorder toolbar, playback (Timer5), the zoom history, the mouse wheel
// and the channel menu of the view's info panel. The rules themselves are
// the plain functions of recorderrules.h; this page wires controls to them.
//
// The main window owns the view and connects the page's hooks:
//
//   page->setStatusText = [this](const QString& t) { StatusPanel[2]->setText(t); };
//   page->showMarkerWindow = [this] { markerForm->show(); };
#pragma once
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/recorderrules.h"
#include "functions/ui/viewfunctions.h"
#include "view/ramka.h"

class EntryBox;
class FlowLayout;
class QMenu;
class QScrollBar;
class QToolButton;
class TChFuctionForm;
class ToolButtonLevel;
class ToscDrawWindow;
class TVRamka;

class RecorderPage : public QWidget {
  Q_OBJECT

 public:
  explicit RecorderPage(ToscDrawWindow* view, QWidget* parent = nullptr);
  ~RecorderPage() override;

  // --- What the main window connects ---
  std::function<void(const QString& text)> setStatusText;  // status bar panel 2
  std::function<void()> showMarkerWindow;                  // add-marker mode was switched on
  std::function<void(bool playing)> onPlaybackChanged;     // Timer5 started or stopped
  TChFuctionForm* chFuctionForm = nullptr;                 // the channel function window
  // A zoom window on a channel's stretch (a zoom rectangle with Ctrl, or
  // any when zoomInWindow answers true).
  std::function<void(int64_t firstFrame, int32_t screenMs, int channel)> openZoomWindow;
  std::function<bool()> zoomInWindow;

  // --- Controls (object names are these names) ---
  ToscDrawWindow* draw;
  ViewFunctions functions;           // the channel functions attached to draw
  QScrollBar* ScrollBar1 = nullptr;  // position in the recording
  QScrollBar* ScrollBar2 = nullptr;  // vertical offset of the channel bands
  EntryBox* MySuperEdit1 = nullptr;  // time per screen
  EntryBox* YAxisTic = nullptr;      // grid tick, ms
  QToolButton *HandMove = nullptr, *SpeedButton1 = nullptr, *SpeedButton2 = nullptr, *SpeedButton3 = nullptr,
              *SpeedButton4 = nullptr, *SpeedButton5 = nullptr, *SpeedButton6 = nullptr, *SpeedButton7 = nullptr,
              *SpeedButton8 = nullptr, *SpeedButton9 = nullptr, *SpeedButton10 = nullptr, *SpeedButton12 = nullptr,
              *SpeedButton17 = nullptr, *SpeedButton18 = nullptr, *SpeedButton2022 = nullptr, *SCMarkerBtn = nullptr,
              *AutoSizeBtn = nullptr, *FilterOptButton = nullptr, *AddFuncBtn = nullptr, *KillFunctionButton = nullptr,
              *Button1 = nullptr;
  QWidget* statPanel = nullptr;  // the statistics table's place, under the scroll bar
  QMenu* PopupMenu1 = nullptr;   // the channel menu of the info panel
  QMenu* N9 = nullptr;           // its filter levels
  QMenu* RamkaMenu = nullptr;    // a measuring frame's menu (a right click on its header)
  QTimer Timer5;                 // playback

  // --- State ---
  ZoomHistory zoomHistory;
  int64_t playbackStep = 5;  // samples per tick of Timer5

  // --- Handlers ---
  void MySuperEdit1Change();
  void YAxisTicChange();
  void UpdateScrollBars();
  void SpeedButton5Click();
  void Timer5Timer();

  // --- Operations for the main window ---
  // The view's zoom rectangle on a channel: with Ctrl (bit value 8 of keys)
  // a zoom window, otherwise the recorder zooms and remembers where it was.
  void zoomTo(int64_t firstFrame, int32_t screenMs, int keys, int channel = -1);
  // Backspace: back to the last remembered view, if any.
  void zoomBack();
  void showSpanAt(const QString& screenText, int64_t firstFrame);
  // Sets the text of a box and applies it as if it had been entered.
  void applyScreenText(const QString& text);
  void applyTickText(const QString& text);
  // The numeric keypad's + and -: the next or previous time per screen.
  void stepScreenLength(int direction);
  // A and Z held down on the view: amplitude tracking and zoom mode.
  void holdAmplitudeTracking(bool on);
  void holdZoom(bool on);
  // Opening a recording: the commands that need a file become usable, the
  // modes and playback are released.
  void enableFileCommands();
  void releaseModes();
  // After loading: the hand tool, no zoom or meter mode.
  void takeHandTool();
  void stopPlayback();
  // The selection display (the view's onsetselected): panel 2, the
  // smoothing button, and the function buttons: the level button
  // (SpeedButton8) goes to the selected channel's function.
  void showSelection();
  // AddFuncBtn and the menu command: the function window for the selected
  // channel.
  void openFunctionWindow();
  // KillFunctionButton: the selected channel's function goes.
  void KillFunctionButtonClick();
  // Button1: a measuring frame on the view, in the look the settings give.
  TVRamka* Button1Click();
  // The measuring frames' colours and header height (RzSpinEdit1): every
  // frame takes them, and so do frames made later.
  void setFrameLook(const RamkaColors& colors, int headerHeight);
  void showChannelMenu(int channelId, const QPoint& globalPosition);
  // Fits the channel heights to the view.
  void autoSize();
  // Synchronised playback borrows ScrollBar1 as its offset control: while
  // detached the bar and the view's position no longer follow each other;
  // attaching again recomputes the bar's range.
  void detachScrollBar(bool detached);
  bool scrollBarDetached() const { return scrollBarDetached_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void addButtons(FlowLayout& bar);
  void connectControls();
  void hookView();
  void wheelOverView(int delta);
  void leaveZoomAndMeter();
  void statusText(const QString& text);

  void playbackChanged(bool playing);
  void buildFrameMenu();

  bool scrollFromView_ = false;
  bool scrollBarDetached_ = false;
  std::unique_ptr<ToolButtonLevel> levelButton_;  // SpeedButton8 as the functions see it
  RamkaColors frameColors_;
  int frameHeaderHeight_ = 20;
  const TVRamka* menuFrame_ = nullptr;  // the frame RamkaMenu was opened on
};
