// TPSSensorForm, the cylinder pressure window (dockable): finds the engine
// cycle on the trace of an in-cylinder pressure sensor and lays the four
// strokes of the 720° cycle over it: dead centre marks, stroke names, crank
// angles, the engine speed and the crank angle of the base markers A and B.
//
// Two vertical markers on the view hold the cycle's ends; the user may drag
// them, and the strokes follow at the next drawing. The TDC search and the
// layout are tools/pressurecycle.h; this window moves the view and draws.
#pragma once
#include <QDockWidget>
#include <QPointer>
#include <functional>

#include "tools/pressurecycle.h"

class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class ToscDrawWindow;
struct TMarkerAInfo;

class TPSSensorForm : public QDockWidget {
  Q_OBJECT

 public:
  // The actions of BitBtn1Click, by the tag of the button pressed.
  enum Tag { kNextCycleTag = 0, kFindTag = 2, kScreenCycleTag = 11 };

  explicit TPSSensorForm(ToscDrawWindow* view, QWidget* parent = nullptr);
  ~TPSSensorForm() override;

  QPushButton* BitBtn1;     // find automatically (tag 2)
  QPushButton* BitBtn2;     // next cycle
  QPushButton* BitBtn3;     // the visible screen as one cycle (tag 11)
  QPushButton* BitBtn4;     // create the level marker
  QLineEdit* MySuperEdit1;  // delay, ms
  QLabel* Label1;

  int pressureChannelId = -1;
  int pressureChannelPosition = -1;
  PressureCycle Cycle;
  bool placingMarks = false;
  TMarkerAInfo* startMarker = nullptr;  // vertical markers at the cycle's ends
  TMarkerAInfo* endMarker = nullptr;
  TMarkerAInfo* levelMarker = nullptr;  // on the pressure channel: the search level

  void BitBtn1Click(int tag);
  void BitBtn4Click();
  // A new recording in the view: its markers went with the old one.
  void refresh();

  // The cycle's ends on the screen, as the markers hold them.
  int32_t startX() const;
  int32_t endX() const;
  // What the overlay draws over the band top..bottom, or nothing.
  std::optional<StrokeLayout> strokeLayout() const;
  // The crank angles of base markers A and B (with the delay's correction)
  // and the angle between them, as the overlay writes them.
  std::array<std::string, 3> markerAngleTexts(const StrokeLayout& layout) const;

  std::function<void(const QString& text)> showMessage;
  // The view's time per screen and position were changed here.
  std::function<void()> onScreenChanged;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void createMarkers();
  void removeMarkers();
  bool markersPresent() const;
  bool choosePressureChannel(int tag);
  uint8_t smallestCodeOnScreen() const;
  bool findAndShowCycle();
  void placeMarks();
  int64_t samplesBetween(int32_t x1, int32_t x2) const;
  void drawOverlay(QPainter& canvas, int position, int bandBottom, int bandTop);
  void drawMarkerAngles(QPainter& canvas, int32_t top, const StrokeLayout& layout);
  void nothingFound();

  // The view outlives the window in the program; the guard keeps a late
  // hide at shutdown from following a view already gone.
  QPointer<ToscDrawWindow> view_;
  int32_t startX_ = -100;
  int32_t endX_ = -20000;
};
