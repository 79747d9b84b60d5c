// Steps a live loop (the oscilloscope's, the motor tester's) from a
// single-shot timer while it runs. Between two steps the window handles its
// events as usual, so a stop button, a page change or closing the program
// take effect at once, and while the loop waits nothing runs at all.
#pragma once
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class LivePump : public QObject {
 public:
  explicit LivePump(QObject* parent = nullptr);

  // Whether the loop may go on (the shared Running flag and the loop's own).
  std::function<bool()> running;
  // One step: the milliseconds to wait before the next, or -1 to stop.
  std::function<int()> step;
  // After a step that goes on: true holds the pump until start() (a pause).
  std::function<bool()> hold;
  // The loop ended: the page's stop handler.
  std::function<void()> stopped;
  // A step that throws puts this text into the status bar, then stops.
  QString failureText;
  std::function<void(const QString& text)> status;

  void start(int ms = 0) { timer_.start(ms); }
  // One step driven from elsewhere (the demonstration's worker paces the
  // loop instead of the timer): the milliseconds to wait before the next,
  // or -1 when the loop ended (the stop handler has run).
  int stepOnce();
  void stop() { timer_.stop(); }
  bool active() const { return timer_.isActive(); }
  // True while a step runs: a stop asked for from inside it waits for the
  // step's end, where the pump comes back to the stop handler.
  bool stepping() const { return stepping_; }

 private:
  void tick();

  QTimer timer_;
  bool stepping_ = false;
};
