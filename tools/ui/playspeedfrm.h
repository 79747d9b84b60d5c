// Tplayspeedform, the recorder playback's speed window: a narrow strip with
// faster and slower buttons, shown above the main window's SpeedButton5
// while playback runs. Held down, a button repeats on every tick of Timer1.
#pragma once
#include <QTimer>
#include <QWidget>
#include <functional>

class QToolButton;

class Tplayspeedform : public QWidget {
  Q_OBJECT

 public:
  explicit Tplayspeedform(QWidget* parent = nullptr);

  QToolButton* SpeedButton5;  // faster
  QToolButton* SpeedButton1;  // slower
  QTimer Timer1;

  // The main window's playback step (frames per tick) and the recorder
  // view's samples per pixel.
  int64_t* playbackStep = nullptr;
  std::function<int64_t()> samplesPerPixel;

  void faster();
  void slower();

 private:
  void press(bool quicker);
  bool fasterHeld_ = true;
};
