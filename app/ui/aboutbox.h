// The about box: the splash at start, and the same window again, modal,
// from the about command. Any key or mouse press closes (hides) it.
#pragma once
#include <QWidget>

class TAboutBox : public QWidget {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* parent = nullptr);
  void showModal();

 protected:
  void keyPressEvent(QKeyEvent*) override { close(); }
  void mousePressEvent(QMouseEvent*) override { close(); }
  void showEvent(QShowEvent* event) override;
};
