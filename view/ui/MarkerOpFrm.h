// TMarkerOptionForm, the marker options window: the colour and the comment
// (one line per comma-separated item) of the time marker it points at.
#pragma once
#include <QDockWidget>
#include <functional>

#include "recording/channels.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TMarkerOptionForm : public QDockWidget {
  Q_OBJECT

 public:
  explicit TMarkerOptionForm(QWidget* parent = nullptr);

  QComboBox* ColorBox1;
  QPlainTextEdit* Memo1;
  QLabel* Label1;
  QPushButton* BitBtn1;

  // Shows the marker: its colour chosen in the box, its text in the memo.
  void pointAt(TMarkerInfo* marker);
  TMarkerInfo* Marker() const { return marker_; }
  // The colour of item `index` of the colour box, counted over the items
  // that differ from `background` (the list wraps around them): a marker
  // drawn in the view's own background colour could not be seen.
  TColor colorOfItem(int index, TColor background) const;
  void BitBtn1Click();

  // After an apply: the view redraws and the list repaints.
  std::function<void()> onApplied;

 private:
  TMarkerInfo* marker_ = nullptr;
};
