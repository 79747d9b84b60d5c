// TZoomForm, a zoom window: one channel of the recorder's recording in a
// window of its own, from the stretch a zoom rectangle drawn with Ctrl
// selected. It reads the file through a view of its own, so it scrolls and
// zooms independently of the recorder; any number may be open, and each is
// freed when it is closed.
//
//   RlenBox    the span shown, ms          YAxisTic    time-axis step, ms
//   ScrollBar1 position in the recording   StatusBar1  the channel's name
//   HandMove   drag to move                SpeedButton6 meter mode
//
// The main window opens one with drawzoom (its answer to the recorder
// view's onzoom with Ctrl, or always when the settings ask for it).
#pragma once
#include <QWidget>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QStatusBar;
class QToolButton;
class ToscDrawWindow;

class TZoomForm : public QWidget {
  Q_OBJECT

 public:
  // A window of its own, owned by `owner`, freed when closed.
  explicit TZoomForm(QWidget* owner);

  ToscDrawWindow* draw;
  QScrollBar* ScrollBar1;
  QWidget* Panel2;
  QLabel *Label3, *Label7;
  QLineEdit* YAxisTic;  // time-axis step, ms
  QLineEdit* RlenBox;   // span shown, ms
  QStatusBar* StatusBar1;
  QToolButton *SpeedButton6, *HandMove;
  QPushButton* BitBtn1;  // beeps
  int channelId = -1;    // the channel shown

  // The boxes' handlers: each runs once per entry (Return, or leaving the
  // box with a changed text).
  void ScrollBar1Change();
  void YAxisTicChange();
  void RlenBoxChange();
  void SpeedButton6Click();
  void HandMoveClick();

 private:
  void followView();
  bool scrollFromView_ = false;
};

// Opens a zoom window on the channel with id `channel` of the recording
// `source` shows: `rlen` ms from frame `bpos`. A failure is reported with
// the number of the last step done, the window is closed and nullptr
// returned.
TZoomForm* drawzoom(QWidget* owner, const ToscDrawWindow& source, int64_t bpos, int32_t rlen, int channel);
