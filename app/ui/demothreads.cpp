#include "app/ui/demothreads.h"

#include <QMutexLocker>
#include <algorithm>
#include <cmath>

#include "acquisition/ui/motorpage.h"
#include "acquisition/ui/oscpage.h"

namespace {

// How often a worker waiting for the GUI thread looks whether it was
// terminated meanwhile.
constexpr int kAnswerPollMs = 10;
// A step the GUI thread skipped (the worker was suspended or terminated
// when it came to run it).
constexpr int kSkipped = -2;

}  // namespace

DemoWorker::DemoWorker(std::function<int()> step, double timeScale, QObject* parent)
    : QThread(parent), step_(std::move(step)), timeScale_(timeScale) {
  connect(this, &QThread::finished, this, &QObject::deleteLater);
}

DemoWorker::~DemoWorker() {
  Terminate();
  wait();
}

void DemoWorker::Resume() {
  {
    QMutexLocker lock(&mutex_);
    if (terminated_) return;
    suspended_ = false;
  }
  wake_.wakeAll();
  if (!isRunning() && !isFinished()) start();
}

void DemoWorker::Suspend() {
  QMutexLocker lock(&mutex_);
  suspended_ = true;
}

void DemoWorker::Terminate() {
  {
    QMutexLocker lock(&mutex_);
    terminated_ = true;
  }
  wake_.wakeAll();
}

bool DemoWorker::Running() const {
  QMutexLocker lock(&mutex_);
  return isRunning() && !suspended_ && !terminated_;
}

bool DemoWorker::waitWhileSuspended() {
  QMutexLocker lock(&mutex_);
  while (suspended_ && !terminated_) wake_.wait(&mutex_);
  return !terminated_;
}

// The step runs on the GUI thread, queued behind what the window has to do;
// the worker waits for the answer but keeps looking whether it was ended.
int DemoWorker::handStep() {
  QMetaObject::invokeMethod(
      this,
      [this] {
        bool skip = false;
        {
          QMutexLocker lock(&mutex_);
          skip = suspended_ || terminated_;
        }
        answer_ = skip ? kSkipped : step_();
        answered_.release();
      },
      Qt::QueuedConnection);
  while (!answered_.tryAcquire(1, kAnswerPollMs)) {
    QMutexLocker lock(&mutex_);
    if (terminated_) return -1;
  }
  return answer_;
}

void DemoWorker::sleepFor(int ms) {
  const int scaled = std::max(0, int(std::lround(ms * timeScale_)));
  QMutexLocker lock(&mutex_);
  if (!terminated_ && !suspended_ && scaled > 0) wake_.wait(&mutex_, scaled);
}

void DemoWorker::run() {
  while (waitWhileSuspended()) {
    const int wait = handStep();
    if (wait == -1) break;
    if (wait == kSkipped) continue;
    ++steps_;
    sleepFor(wait);
  }
}

namespace {

// The first step starts the page's loop as its start button would (the
// file comes from the page's replay hook); every later one is a step of it.
template <typename LivePage>
std::function<int()> loopSteps(LivePage& page) {
  return [&page, started = false]() mutable {
    if (started) return page.demoStep();
    started = true;
    return page.beginRun() ? 0 : -1;
  };
}

}  // namespace

TDemoOSCTr::TDemoOSCTr(OscilloscopePage& page, double timeScale) : DemoWorker(loopSteps(page), timeScale) {}

TDemoMtTr::TDemoMtTr(MotorTesterPage& page, double timeScale) : DemoWorker(loopSteps(page), timeScale) {}
