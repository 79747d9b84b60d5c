// The guided demonstration's workers: the oscilloscope (TDemoOSCTr) and the
// motor tester (TDemoMtTr) replaying a demonstration recording while the
// tour explains them.
//
// A worker is a thread of its own that paces its live loop: it sleeps for
// the time the loop asks, and hands every step of the loop (the read, the
// search and the view update) to the GUI thread, where the loop's page and
// view live, and waits for it to finish there. The loop therefore never
// runs beside the window, and the worker never blocks the window: it can be
// suspended (a step dialog is up), resumed and terminated from the GUI
// thread at any time, and a terminated worker ends within a few
// milliseconds. A worker that ends frees itself.
//
//   GUI thread                  worker thread
//   Resume() ----------------->  wakes
//                               step --queued--> page.demoStep() (GUI)
//                               <-- answer: wait 80 ms
//                               sleeps 80 ms, again ...
//   Suspend() ---------------->  waits before its next step
#pragma once
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <functional>

class OscilloscopePage;
class MotorTesterPage;

class DemoWorker : public QThread {
  Q_OBJECT

 public:
  // `step` runs on the GUI thread: the milliseconds to wait before the next
  // step, or -1 when the loop has ended. Waits are multiplied by timeScale.
  // The worker is created suspended.
  DemoWorker(std::function<int()> step, double timeScale, QObject* parent = nullptr);
  ~DemoWorker() override;

  // The first Resume starts the thread.
  void Resume();
  void Suspend();
  // Ends the worker; it frees itself once its thread has ended.
  void Terminate();
  bool Running() const;  // started and neither suspended nor ended
  int Steps() const { return steps_; }

 protected:
  void run() override;

 private:
  bool waitWhileSuspended();
  int handStep();
  void sleepFor(int ms);

  std::function<int()> step_;
  double timeScale_;
  mutable QMutex mutex_;
  QWaitCondition wake_;
  bool suspended_ = true;
  bool terminated_ = false;
  QSemaphore answered_;
  std::atomic<int> answer_{0};
  std::atomic<int> steps_{0};
};

// The oscilloscope replaying the tour's file: its first step starts the
// oscilloscope as the start button would (the file comes from the page's
// replay hook), every later one is a step of its loop.
class TDemoOSCTr : public DemoWorker {
  Q_OBJECT
 public:
  TDemoOSCTr(OscilloscopePage& page, double timeScale);
};

// The same for the motor tester.
class TDemoMtTr : public DemoWorker {
  Q_OBJECT
 public:
  TDemoMtTr(MotorTesterPage& page, double timeScale);
};
