// TForm3, the statistics table: the lowest and the highest value of every
// channel of the recorder view, between the base markers when they are shown,
// else over the visible plot. Its grid is shown on a panel of the main
// window; the values come from tools/statistics.h.
#pragma once
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QTableWidget;
class ToscDrawWindow;

class TForm3 : public QObject {
  Q_OBJECT

 public:
  explicit TForm3(QObject* parent = nullptr);

  // The grid; it lives on the panel setUp gives it.
  QTableWidget* rzStringGrid1;
  bool ready = false;
  // The data cells' colour (the settings' panel colour); the selected
  // channel's column takes the system's info background.
  QColor panelColor = Qt::white;

  // After a recording was opened: one column per channel of the view, the
  // grid placed on `panel`.
  void setUp(ToscDrawWindow* view, QWidget* panel);
  // Before a recording is opened: nothing is shown until the next setUp.
  void clear();
  // The extremes anew (the view moved, a base marker moved, the selection
  // changed). Nothing before setUp.
  void update();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fitColumnsToFigures();
  void place();

  ToscDrawWindow* view_ = nullptr;
  QPointer<QWidget> panel_;
};
