// Tcalcform, the calculator: a formula over the oscilloscope's live pulse
// readouts ("ch1Freq*60"), evaluated several times a second by TMathParser
// and shown in a chosen format.
#pragma once
#include <QTimer>
#include <QWidget>

#include "tools/Parser.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class ToscDrawWindow;

class Tcalcform : public QWidget {
  Q_OBJECT

 public:
  // `scope` is the oscilloscope's view, whose channel records hold the
  // readouts.
  explicit Tcalcform(ToscDrawWindow* scope, QWidget* parent = nullptr);

  QLineEdit* Edit1;      // the formula
  QLineEdit* Edit2;      // the display format ("0.00")
  QComboBox* ComboBox1;  // updates per second
  QPushButton* Button1;  // start / stop
  QLabel* Label3;        // the result
  QTabWidget* PageControl1;
  QTimer Timer1;
  TMathParser MathParser1;

  void ComboBox1Change();
  void Button1Click();
  void Timer1Timer();
  // Stops the updates and hides the window (leaving a page, stopping the
  // oscilloscope).
  void reset();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void MathParser1GetVar(const std::string& name, TokenKind& kind, long double& value, bool& found);
  void showRunning(bool running);

  ToscDrawWindow* scope_;
};
