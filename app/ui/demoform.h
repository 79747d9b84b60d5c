// TDEMOFORM, the step dialog of the guided demonstration: the text of the
// step in Label1 and two buttons, OK (Button1, the default: the space bar
// presses it) to go on and Отмена (Button2) to end the tour.
#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

class TDEMOFORM : public QDialog {
  Q_OBJECT

 public:
  explicit TDEMOFORM(QWidget* parent = nullptr);

  QLabel* Label1;
  QPushButton* Button1;  // OK
  QPushButton* Button2;  // Отмена

  // Shows the text modally at `corner` (the dialog's top left, screen
  // pixels); true when it closed with OK.
  bool showStep(const QString& text, const QPoint& corner);
};
