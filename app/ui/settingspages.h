// The settings pages of the main window: the page control RzPageControl1
// with TabSheet6 to TabSheet10 holding the colours (lines, views, markers,
// panels, the measuring frame, the motor tester) and the operating values
// (the instrument's rate and reading loop, the motor tester's sync
// channels, whether the save dialog offers the last name).
//
// Every control of the pages is stored by its object name (but those of
// groups that another page shows here and stores itself) with QSettings
// at exit and restored at start; the main window then pushes the colours
// into the views (RegAuto1AfterLoad) and listens to each colour button's
// afterAccept. The operating values are read when they are needed.
#pragma once
#include <QWidget>
#include <array>

#include "recording/channels.h"

class ColorButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QSettings;
class QSpinBox;
class QTabWidget;

class SettingsPages : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsPages(QWidget* parent = nullptr);

  QTabWidget* RzPageControl1;
  QWidget *TabSheet6, *TabSheet7, *TabSheet8, *TabSheet9, *TabSheet10;

  // --- Colours ---
  std::array<ColorButton*, 8> CB{};                          // CB1..CB8, the colours of input lines 1..8; tag = index
  ColorButton *BackColor, *ColorButton971, *ColorButton972;  // recorder and motor tester views
  ColorButton *M1ColorButton, *M2ColorButton;                // the measuring markers
  ColorButton *PanelColorButton, *PanelTextColorButton;      // toolbar panels
  ColorButton *RColor, *RFColor, *RTextColor, *RTickColor, *EXColor, *InputColor, *RamkiColor;  // measuring frame
  QSpinBox* RzSpinEdit1;           // the measuring frame's header height
  ColorButton* ColdSparkColorBtn;  // motor tester display (its other colours are the motor tester page's)

  // --- Operating values ---
  QComboBox* ComboBox1;  // the instrument's sampling rate: item index = rate divisor choice
  QLineEdit *USBBufferSize, *USBDelayEdit;
  QCheckBox* ChOffset;
  QLineEdit* OfstEdit;
  QButtonGroup* RadioGroup1;  // 0: offer the last file name, 1: do not
  QCheckBox* UseSystemCache;
  // A zoom rectangle opens a zoom window even without Ctrl.
  QCheckBox* zoomWindowBox;

  // The save dialog offers the name used last (RadioGroup1's first item).
  bool offerPreviousFileName() const;
  // Shows on a settings page a group of controls that another page owns and
  // stores itself (the motor tester's sync channels and colours).
  void addForeignGroup(QWidget* page, QWidget* group);

  void restore(QSettings& settings);
  void store(QSettings& settings) const;

 private:
  QWidget* buildLineColours();
  QWidget* buildViewColours();
  QWidget* buildFrameColours();
  QWidget* buildMotorTester();
  QWidget* buildInstrument();
};
