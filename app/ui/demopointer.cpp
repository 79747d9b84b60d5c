/*
 * Drives the real widgets for the tour. A glide moves the pointer in equal steps on DemoMTimer's
 * ticks while a nested event loop waits for the timer to stop. Mouse and key calls build Qt events
 * at the pointer's position and send them directly to the target widget, with held_ supplying the
 * buttons held down. Each wait runs a nested event loop that is registered in loops_, so stop()
 * can quit every pending wait at once. Once stopped_ is set, the actions return early until
 * restart().
 */
#include "app/ui/demopointer.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "common/ui/mygrid.h"

namespace {

constexpr int kPressPauseMs = 200;
constexpr int kClickPauseMs = 100;
constexpr int kTapPauseMs = 300;
constexpr int kLetterMs = 100;
constexpr int kListPauseMs = 300;

}  // namespace

// The pointer starts where the system cursor is, and each tick of DemoMTimer advances a glide by
// one step.
DemoPointer::DemoPointer(QObject* parent) : QObject(parent) {
  position_ = QCursor::pos();
  connect(&DemoMTimer, &QTimer::timeout, this, &DemoPointer::step);
}

DemoPointer::~DemoPointer() { stop(); }

// Applies timeScale and rounds, clamping at zero; for example 200 ms at a scale of 0.1 gives 20
// ms, and a negative product gives 0.
int DemoPointer::scaled(int ms) const { return std::max(0, int(std::lround(ms * timeScale))); }

void DemoPointer::placeAt(const QPoint& global) { position_ = global; }

// Quits every nested loop now running, so each wait returns at once, and stopped_ makes later
// waits and actions return immediately.
void DemoPointer::stop() {
  stopped_ = true;
  DemoMTimer.stop();
  for (QEventLoop* loop : loops_) loop->quit();
}

// Runs the program's events until `done` or the time is up (or the tour
// stops).
void DemoPointer::runLoopUntil(const std::function<bool()>& done, int timeoutMs) {
  // The timeout quits the loop in every case. The 1 ms poll runs only when there is a condition,
  // so with none the loop lasts the full time. The loop is listed in loops_ only while it runs, so
  // stop() never quits a finished loop.
  if (stopped_) return;
  QEventLoop loop;
  QTimer timeout;
  timeout.setSingleShot(true);
  connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
  QTimer poll;
  connect(&poll, &QTimer::timeout, &loop, [&] {
    if (!done || done()) loop.quit();
  });
  loops_.push_back(&loop);
  timeout.start(timeoutMs);
  if (done) poll.start(1);
  loop.exec();
  loops_.erase(std::find(loops_.begin(), loops_.end(), &loop));
}

void DemoPointer::wait(int ms) {
  if (stopped_) return;
  const int scaledMs = scaled(ms);
  // A scaled time of zero still handles the pending events once, so the screen keeps up even when
  // tests run the tour fast.
  if (scaledMs == 0) {
    QApplication::processEvents();
    return;
  }
  runLoopUntil(nullptr, scaledMs);
}

// --- Gliding ---

void DemoPointer::step() {
  // Each position is derived from the start rather than added up, so rounding never accumulates.
  // For example, from (0,0) to (10,0) in 20 steps the delta is 0.5, and step 3 lands at 1.5, which
  // rounds to (2,0).
  ++stepCounter;
  const QPointF at = startPoint + stepDelta * stepCounter;
  position_ = at.toPoint();
  QCursor::setPos(position_);
  if (atStep_) atStep_(position_);
  // The timer stops itself after the last step, and that ends glide's wait.
  if (stepCounter >= stepCount) DemoMTimer.stop();
}

void DemoPointer::glide(const QPoint& target, int steps, int intervalMs,
                        const std::function<void(const QPoint&)>& atStep) {
  if (stopped_) return;
  // At least one step keeps the division below from dividing by zero.
  steps = std::max(1, steps);
  startPoint = position_;
  stepDelta = (QPointF(target) - startPoint) / steps;
  stepCounter = 0;
  stepCount = steps;
  atStep_ = atStep;
  DemoMTimer.start(std::max(1, scaled(intervalMs)));
  // The limit is four times the expected duration, but never less than a second; for example, 20
  // steps of 25 ms gives 2000 ms.
  runLoopUntil([this] { return !DemoMTimer.isActive(); }, std::max(1000, 4 * steps * scaled(intervalMs)));
  // A timeout or stop() can end the wait early, so the timer is stopped here as well and the step
  // callback is dropped.
  DemoMTimer.stop();
  atStep_ = nullptr;
  // After an early end, the recorded position is still the target.
  position_ = target;
}

void DemoPointer::glideTo(QWidget* control) { glideTo(control, control->rect().center()); }

void DemoPointer::glideTo(QWidget* control, const QPoint& local, int steps, int intervalMs) {
  glide(control->mapToGlobal(local), steps, intervalMs, nullptr);
}

void DemoPointer::glideToCell(TmyGrid& grid, int col, int row) {
  // The cell's rectangle is taken in the viewport's coordinates, so the glide maps it from the
  // viewport.
  const QRect cell = grid.CellRect(col, row);
  glideTo(grid.viewport(), cell.topLeft() + QPoint(5, 5), kCellGlideSteps, kCellGlideIntervalMs);
}

void DemoPointer::glideToCellEnd(TmyGrid& grid, int col, int row) {
  const QRect cell = grid.CellRect(col, row);
  glideTo(grid.viewport(), QPoint(cell.right() - 5, cell.top() + 5), kCellGlideSteps, kCellGlideIntervalMs);
  grid.SetCurrentCell(col, row);
}

// --- Mouse ---

void DemoPointer::mouse(QWidget* target, int type, Qt::MouseButton button, Qt::KeyboardModifiers keys) {
  if (!target || stopped_) return;
  // Events carry the pointer's current position in the target's coordinates and held_ as the
  // buttons. sendEvent delivers them before returning.
  const QPointF local = target->mapFromGlobal(QPointF(position_));
  QMouseEvent event(QEvent::Type(type), local, QPointF(position_), button, held_, keys);
  QApplication::sendEvent(target, &event);
}

void DemoPointer::buttonDown(QWidget* target, Qt::MouseButton button, Qt::KeyboardModifiers keys) {
  // held_ is updated before sending, so a press reports its own button as held and a release
  // reports it as released.
  held_ |= button;
  mouse(target, QEvent::MouseButtonPress, button, keys);
}

void DemoPointer::buttonUp(QWidget* target, Qt::MouseButton button, Qt::KeyboardModifiers keys) {
  held_ &= ~button;
  mouse(target, QEvent::MouseButtonRelease, button, keys);
}

void DemoPointer::press(QWidget* target, Qt::MouseButton button, Qt::KeyboardModifiers keys) {
  buttonDown(target, button, keys);
  wait(kPressPauseMs);
  buttonUp(target, button, keys);
  wait(kPressPauseMs);
}

// As a mouse sends it: press, release, double click, release.
void DemoPointer::DoubleClick(QWidget* target, Qt::KeyboardModifiers keys) {
  // The click's handlers can delete the target. The QPointer then becomes null, and the rest of
  // the sequence is skipped.
  QPointer<QWidget> alive = target;
  buttonDown(target, Qt::LeftButton, keys);
  buttonUp(target, Qt::LeftButton, keys);
  if (!alive) return;
  // The left button is marked as held again without a second press event, because the double click
  // event takes the place of that press.
  held_ |= Qt::LeftButton;
  mouse(target, QEvent::MouseButtonDblClick, Qt::LeftButton, keys);
  if (!alive) return;
  buttonUp(target, Qt::LeftButton, keys);
  wait(kPressPauseMs);
}

void DemoPointer::dragTo(QWidget* target, const QPoint& local, Qt::MouseButton button, Qt::KeyboardModifiers keys,
                         int steps) {
  QPointer<QWidget> alive = target;
  // No press is sent here; the button is only marked as held, so that each move reports it in its
  // buttons.
  held_ |= button;
  glide(target->mapToGlobal(local), steps, kGlideIntervalMs, [this, alive, keys](const QPoint&) {
    if (alive) mouse(alive, QEvent::MouseMove, Qt::NoButton, keys);
  });
}

void DemoPointer::drag(QWidget* target, const QPoint& local, Qt::MouseButton button, Qt::KeyboardModifiers keys,
                       int steps) {
  buttonDown(target, button, keys);
  dragTo(target, local, button, keys, steps);
  buttonUp(target, button, keys);
}

// --- Controls ---

void DemoPointer::clickButton(QAbstractButton* button) {
  // The pointer glides over only when it is not already inside the button.
  if (!button->rect().contains(button->mapFromGlobal(position_))) glideTo(button);
  buttonDown(button);
  wait(kClickPauseMs);
  buttonUp(button);
}

void DemoPointer::tapButton(QAbstractButton* button) {
  if (stopped_) return;
  // Only the pressed look is shown. The final click() triggers the button without mouse events,
  // and it is skipped if the tour stopped during the pauses.
  button->setDown(true);
  wait(kTapPauseMs);
  button->setDown(false);
  wait(kTapPauseMs);
  if (!stopped_) button->click();
}

void DemoPointer::typeIntoCell(TmyGrid& grid, int col, int row, const QString& text) {
  // Each pass writes a longer prefix; for example "abc" gives "a", "ab" and then "abc".
  for (int letters = 1; letters <= text.size() && !stopped_; ++letters) {
    grid.SetText(col, row, text.left(letters));
    wait(kLetterMs);
  }
}

void DemoPointer::pickItem(QComboBox* box, int item) {
  if (stopped_ || item < 0 || item >= box->count()) return;
  // The arrow opens the list of an editable box as well.
  glideTo(box, QPoint(box->width() - 8, box->height() / 2));
  buttonDown(box);
  // The popup is opened by hand only if the press did not open the list.
  if (!box->view()->isVisible()) box->showPopup();
  wait(kListPauseMs);
  QAbstractItemView* list = box->view();
  list->setCurrentIndex(box->model()->index(item, box->modelColumn(), box->rootModelIndex()));
  wait(kListPauseMs);
  key(list, true, Qt::Key_Return);
  key(list, false, Qt::Key_Return);
  held_ &= ~Qt::LeftButton;  // the list took the button's release
  // The list is closed if Return left it open.
  if (box->view()->isVisible()) box->hidePopup();
}

void DemoPointer::key(QWidget* target, bool press, int key, Qt::KeyboardModifiers keys) {
  if (!target || stopped_) return;
  // The event is delivered to the widget directly rather than through the focus.
  QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, key, keys);
  QApplication::sendEvent(target, &event);
}
