// The guided demonstration's hands: the mouse pointer glides over the real
// controls (the system pointer moves with it), and presses, double clicks,
// drags, key strokes and typing reach the real widgets as the events a
// person's mouse and keyboard would send them. Every wait lets the program
// handle its events, so what is driven is seen as it happens.
//
// All times are multiplied by timeScale (1 in the program; the tests run the
// tour faster). stop() ends every wait at once: the tour is being cancelled
// and its remaining actions do nothing.
#pragma once
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QTimer>
#include <functional>
#include <vector>

class QAbstractButton;
class QComboBox;
class QEventLoop;
class QWidget;
class TmyGrid;

class DemoPointer : public QObject {
  Q_OBJECT

 public:
  static constexpr int kGlideSteps = 20;
  static constexpr int kGlideIntervalMs = 25;
  static constexpr int kCellGlideSteps = 30;
  static constexpr int kCellGlideIntervalMs = 30;

  explicit DemoPointer(QObject* parent = nullptr);
  ~DemoPointer() override;

  double timeScale = 1.0;

  // The motion of a glide: one step per tick of DemoMTimer.
  QTimer DemoMTimer;
  QPointF startPoint;
  QPointF stepDelta;
  int stepCounter = 0;
  int stepCount = 0;

  // Where the pointer is (screen pixels); starts where the system's is.
  QPoint Position() const { return position_; }
  void placeAt(const QPoint& global);
  void stop();
  void restart() { stopped_ = false; }
  bool stopped() const { return stopped_; }

  // Lets the program run for `ms` (scaled).
  void wait(int ms);
  // Lets the program run until `done` answers true, at most `timeoutMs`
  // (real time, not scaled).
  void waitUntil(const std::function<bool()>& done, int timeoutMs) { runLoopUntil(done, timeoutMs); }

  // --- Gliding ---
  void glideTo(QWidget* control);  // its centre, 20 steps
  void glideTo(QWidget* control, const QPoint& local, int steps = kGlideSteps, int intervalMs = kGlideIntervalMs);
  // To (left + 5, top + 5) of a cell, 30 steps of 30 ms.
  void glideToCell(TmyGrid& grid, int col, int row);
  // To (right - 5, top + 5) of a cell, which then becomes the current cell.
  void glideToCellEnd(TmyGrid& grid, int col, int row);

  // --- Mouse, at the pointer, to `target` ---
  void buttonDown(QWidget* target, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers keys = {});
  void buttonUp(QWidget* target, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers keys = {});
  // Down, 200 ms, up, 200 ms.
  void press(QWidget* target, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers keys = {});
  void DoubleClick(QWidget* target, Qt::KeyboardModifiers keys = {});
  // With the button held down (ButtonDown first) the pointer glides to a
  // point of `target`, the button's moves reaching it at every step.
  void dragTo(QWidget* target, const QPoint& local, Qt::MouseButton button = Qt::LeftButton,
              Qt::KeyboardModifiers keys = {}, int steps = kGlideSteps);
  // A whole drag: down at the pointer, glide to `local`, up.
  void drag(QWidget* target, const QPoint& local, Qt::MouseButton button = Qt::LeftButton,
            Qt::KeyboardModifiers keys = {}, int steps = kGlideSteps);

  // --- Controls ---
  // A button pressed and released by the mouse, 100 ms apart.
  void clickButton(QAbstractButton* button);
  // Shown down 300 ms, up 300 ms, then clicked.
  void tapButton(QAbstractButton* button);
  // One more letter every 100 ms.
  void typeIntoCell(TmyGrid& grid, int col, int row, const QString& text);
  // Glides to a choice box, opens its list, selects the item and takes it
  // as Return in the list does.
  void pickItem(QComboBox* box, int item);
  void key(QWidget* target, bool press, int key, Qt::KeyboardModifiers keys = {});

 private:
  int scaled(int ms) const;
  void glide(const QPoint& target, int steps, int intervalMs, const std::function<void(const QPoint&)>& atStep);
  void step();
  void mouse(QWidget* target, int type, Qt::MouseButton button, Qt::KeyboardModifiers keys);
  void runLoopUntil(const std::function<bool()>& done, int timeoutMs);

  QPoint position_;
  Qt::MouseButtons held_ = Qt::NoButton;
  bool stopped_ = false;
  std::function<void(const QPoint&)> atStep_;
  std::vector<QEventLoop*> loops_;
};
