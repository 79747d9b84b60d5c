// TChFuctionForm, the channel function window (dockable): choose a function
// for the selected channel of the recorder view, where it goes, and edit its
// parameters, which take effect as they are typed. What it does is the
// plain functions of functionlist.h; the window holds the controls.
//
//   ComboBox1    "Нет" and the functions offered for the selected channel
//   RadioGroup1  item 0 on the channel, item 1 on a new channel
//   myGrid1      parameter name, value (edited in place)
//   BitBtn1      apply, BitBtn2 close
#pragma once
#include <QDockWidget>
#include <functional>
#include <vector>

#include "functions/functionlist.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TmyGrid;
class ToscDrawWindow;
class ViewFunctions;

class TChFuctionForm : public QDockWidget {
  Q_OBJECT

 public:
  TChFuctionForm(ViewFunctions* functions, const TFunctionList* list, QWidget* parent = nullptr);

  QComboBox* ComboBox1;
  QGroupBox* RadioGroup1;
  TmyGrid* myGrid1;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;
  QLabel* Label1;

  int radioGroup1Index() const;
  void setRadioGroup1Index(int item);

  // --- What the main window connects ---
  // Its selection display (it hands the level button to the function).
  std::function<void()> onsetselected;
  // Its automatic channel height layout.
  std::function<void()> autoSizeChannels;
  // A message for the user (a parameter that is not a number).
  std::function<void(const QString& text)> showMessage;
  // Showing and closing the window.
  std::function<void(QWidget* window, bool shown)> onShownChanged;

  // Fills the window for the selected channel and shows it when some
  // function is offered; false when nothing is selected or offered.
  bool fillForSelection();

  // --- Handlers ---
  void ComboBox1Click();
  void BitBtn1Click();
  void BitBtn2Click();
  void FormShow();
  void myGrid1Click();
  void myGrid1ChangeCellData();

  // The entry of a ComboBox1 item (item 0, "Нет": none).
  const TChFunctionData* entryAt(int item) const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  TChFunction* selectedFunction() const;
  TChFuncParam* paramAt(int row) const;

  ViewFunctions* functions_;
  ToscDrawWindow* view_;
  const TFunctionList* list_;
  QButtonGroup* placements_;
  std::vector<const TChFunctionData*> offered_;  // by ComboBox1 item
  std::vector<TChFuncParam*> rows_;              // by grid row - 1
  bool filling_ = false;
};
