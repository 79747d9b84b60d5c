// TChannelForm: the channel options window. It edits one channel of the
// view it was last pointed at (the recorder's draw or the oscilloscope's
// draw1): name, units, limits, division, trace height, visibility,
// inversion, smoothing, spike filter and pulse measuring. It is modeless;
// every change goes into the channel at once and the view is redrawn.
//
// The tabs are the input lines 1..8; a tab whose line has no channel in
// the view is grey and marked absent (tag -1), and choosing it leaves the
// window inert (current channel negative) until another tab is chosen.
//
// The main window connects:
//
//   form->showNamesList = [this] { return chooseName(*namelistfrom); };
//   form->setTableName = [this](int line, const std::string& name) { channelTable->table().setName(line, name); };
//   form->onFilterWidthChanged = [this] { oscPage->ScrollBar6Change(); };
//   form->showForView(draw);
#pragma once
#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "app/channeloptions.h"
#include "app/namelist.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QSlider;
class QTabBar;
class QToolButton;
class ToscDrawWindow;

class TChannelForm : public QDialog {
  Q_OBJECT

 public:
  explicit TChannelForm(QWidget* parent = nullptr);

  // --- Controls (object names are these names) ---
  QTabBar* RzPageControl1;                                             // one tab per input line; tab data = its tag
  QLineEdit* Edit2;                                                    // name
  QToolButton* Edit2Button;                                            // the names list
  QLineEdit *EDizmE, *MinValE, *MaxValE, *MySuperEdit4;                // units, limits, division
  QScrollBar* ScrollBar1;                                              // trace height, pixels
  QToolButton *Watch25, *SpeedButton12, *SpeedButton2, *SpeedButton3;  // visible, inverted, smoothing
  QToolButton* Filter1Btn;
  QScrollBar *ScrollBar3, *ScrollBar6;  // filter threshold and width
  QToolButton *SPUPBtn, *SPDOWNBTN, *SPUPDOWNBTN, *SPDOWNUPBtn;
  QSlider* TrackBar1;  // pulse measuring level, raw code
  QCheckBox *DurationBox, *DutyBox, *FreqBox, *rpm;
  QPushButton *BitBtn1, *BitBtn2;  // close, cancel

  // --- What the main window connects ---
  std::function<std::optional<NameEntry>()> showNamesList;
  // A name typed for a channel of the recorder goes into the channel table.
  std::function<void(int line, const std::string& name)> setTableName;
  std::function<void()> onFilterWidthChanged;

  // --- State ---
  ToscDrawWindow* view() const { return view_; }
  int currentChannel() const { return current_; }

  // Points the window at a view: the view's selected channel becomes the
  // current one, the tabs show which lines the view has, the controls are
  // filled and the window is shown.
  void showForView(ToscDrawWindow* view);
  // The controls from the current channel.
  void Fill();
  // The limits shown again (an axis dragged in the view), unless the user is
  // typing in them.
  void refreshLimits();

  // --- Handlers ---
  void Apply();
  void Edit2Change();
  void Edit2ButtonClick();
  void Watch25Click();
  void SpeedButton2Click();
  void SpeedButton12Click();
  void Filter1BtnClick();
  void FilterScrollChange();
  void RzPageControl1Change(int tab);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;

 private:
  QWidget* buildNamePart();
  QWidget* buildDisplayPart();
  QWidget* buildFilterPart();
  QWidget* buildPulsePart();
  void connectControls();
  EdgeButtons edgeButtons() const;
  void showEdgeButtons(const EdgeButtons& buttons);
  void fillPulse();
  void followDutyBox(std::optional<bool> dutyEnabled);
  void selectionChanged();
  void markTabs();
  void highlightTab(int tab);

  ToscDrawWindow* view_ = nullptr;
  int current_ = -1;
  bool filling_ = false;
};
