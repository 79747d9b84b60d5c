// The channel table on the "Каналы" page: the grid myGrid1 with its
// owner-drawn enable and range columns, the all on / all off button BitBtn3
// and the apply button ApplyChanges. The logic is ChannelTableModel's; this
// widget draws it and forwards the grid's events.
//
// The main window owns what the table only uses and connects it:
//
//   auto* channels = new ChannelTableWidget(page);
//   channels->setPaletteSource([this](int line) { return Palette[line]; });
//   channels->setCheckImage(ImageList1Image0);              // optional
//   channels->setRecorderModel(&draw->model);
//   ChannelTableModel& t = channels->table();
//   t.setSaveChCfgEnabled = [this](bool on) { SaveChCfgAction->setEnabled(on); };
//   t.setRecordCommandsEnabled = [this](bool on) { BitBtn1->setEnabled(on); SpeedButton20->setEnabled(on); };
//   t.setChannelLabelColors = [this](const auto& colors) { ... Label11..Label18 ... };
//   t.showNamesList = [this] { return chooseName(*namelistfrom); };
//
// After the range table was filled (instrument, demonstration), call
// updateRangeCaptions().
#pragma once
#include <QPixmap>
#include <QWidget>
#include <functional>

#include "app/channeltable.h"
#include "common/ui/mygrid.h"

class QPushButton;

class ChannelTableWidget : public QWidget {
  Q_OBJECT

 public:
  explicit ChannelTableWidget(QWidget* parent = nullptr);
  ~ChannelTableWidget() override;

  TmyGrid* myGrid1;
  QPushButton* BitBtn3;       // all on / all off
  QPushButton* ApplyChanges;  // names and types to the recorder's channels

  ChannelTableModel& table() { return table_; }

  // Colour of input line 1..8 (the main window's Palette); the default is
  // the program's default line colours.
  void setPaletteSource(std::function<TColor(int line)> colorOfLine);
  // The check mark drawn on enabled lines.
  void setCheckImage(const QPixmap& image);
  // The recorder view's model that ApplyChanges renames; none = apply does nothing.
  void setRecorderModel(OscModel* recorder) { recorder_ = recorder; }
  // Rebuilds RangeCaptions from the range table and repaints.
  void updateRangeCaptions();

  // The handlers, public so the main window and the demonstration can run them.
  void myGrid1DrawCell(QPainter& canvas, int col, int row, const QRect& rect, const QStyleOptionViewItem& option,
                       bool& defaultDrawing);
  void myGrid1DblClick();
  bool myGrid1KeyDown(int key);
  void myGrid1Click();
  void myGrid1EditButtonClick();
  void BitBtn3Click();
  void ApplyChangesExecute();

 private:
  void drawEnableCell(QPainter& canvas, int row, const QRect& rect, const QStyleOptionViewItem& option);
  void drawRangeCell(QPainter& canvas, int row, const QRect& rect, const QStyleOptionViewItem& option);

  ChannelTableModel table_;
  std::function<TColor(int line)> colorOfLine_;
  QPixmap checkImage_;
  OscModel* recorder_ = nullptr;
};
