// TCalibrateForm, the calibration window: a range selector, one grid of
// points per range, the live readings of the eight lines, the buttons that
// capture them, build the conversion tables and export the points, and the
// curve of the current line. The logic is CalibrationModel's; the window
// reads the instrument on its timer and draws.
//
// The main window creates it once and shows it modally (N6) while an
// instrument is connected:
//
//   auto* form = new TCalibrateForm(deviceCheck, this);
//   form->processMessages = [] { QApplication::processEvents(); };
//   form->showMessage = [this](const QString& text) { message(text); };
//   form->exec();
#pragma once
#include <QDialog>
#include <QTimer>
#include <array>
#include <functional>

#include "acquisition/samplesource.h"
#include "tools/calibrationmodel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TmyGrid;

// PaintBox1: the measured voltages of one line against the references.
// It only draws the curve it was given.
class CalibrationCurveBox : public QWidget {
  Q_OBJECT
 public:
  explicit CalibrationCurveBox(QWidget* parent = nullptr);
  void setCurve(const CalibrationModel::Curve& curve);
  const CalibrationModel::Curve& curve() const { return curve_; }
  std::function<void()> onResized;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  QSize sizeHint() const override { return QSize(260, 220); }

 private:
  CalibrationModel::Curve curve_;
};

class TCalibrateForm : public QDialog {
  Q_OBJECT

 public:
  // `check`: the main window's health check of the instrument, whose count
  // of empty answers the live voltmeter's suspension clears.
  explicit TCalibrateForm(DeviceHealthCheck& check, QWidget* parent = nullptr);
  ~TCalibrateForm() override;

  CalibrationModel& model() { return model_; }
  // The grid of a selector entry, and the one shown.
  TmyGrid* gridOf(int entry) const { return grids_[size_t(entry)]; }
  TmyGrid* currentGrid() const;

  // --- Hooks ---
  // Lets the window handle its events while the instrument is re-initialised.
  std::function<void()> processMessages;
  // The folder the exports go to (the main window gives the program's
  // calibration folder).
  std::function<std::string()> exportFolder;
  // A message box (an export that failed); the main window connects it.
  std::function<void(const QString& text)> showMessage;
  // An instrument that can put a voltage on its inputs itself (the
  // simulated one): with simReference ticked, the current row's reference
  // is applied whenever the row changes. None: the box is hidden.
  void setReferenceSource(std::function<void(double volts)> apply);

  // --- Controls (object names are these names) ---
  QComboBox* ComboBox1;
  TmyGrid *myGrid1, *myGrid2, *myGrid0, *myGrid3;
  QPushButton *Button1, *Button2, *Button3, *Button4, *AddLine;
  QCheckBox *AllEqual, *CheckBox1, *CheckBox2;
  QCheckBox* simReference;  // the current row's reference from the instrument
  QLabel* ErrorLabel;
  CalibrationCurveBox* PaintBox1;
  QTimer Timer1;
  std::array<QLabel*, kInputLines> readingLabels{};  // Label11..Label18: nominal
  std::array<QLabel*, kInputLines> tableLabels{};    // Label2..Label9: from the tables

  // --- Handlers ---
  // Fills the selector from the range table (the instrument may have
  // changed since the last showing) and selects an entry.
  void refreshRanges();
  void ComboBox1Change();
  void Timer1Timer();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click() { buildTables(true); }
  void AddLineClick();
  void updateCurve();
  void showReadings();
  // The grid's current cell changed: the curve, and the reference applied.
  void gridClick();
  // Builds the tables and redraws. Only the button moves the cursor to a
  // pair read alike: a build that follows a click or an edit leaves it
  // where the user put it.
  void buildTables(bool moveToError);

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void buildControls();
  TmyGrid* makeGrid(const char* name);
  void applyColumns();
  void restoreGrids();
  void storeGrids() const;

  std::array<GridCells*, kCalibrationGrids> cellsOfGrids();
  std::array<TmyGrid*, kCalibrationGrids> grids_{};
  CalibrationModel model_;
  DeviceHealthCheck& check_;
  TAT89DriverLoader instrument_;  // forwards to the connected instrument
  std::function<void(double volts)> applyReference_;
};
