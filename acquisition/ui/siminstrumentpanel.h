// The window that connects the simulated instrument: whether it is
// connected, what its inputs see (the calibrator's steady voltage or an
// engine scenario of the synthesiser), the calibrator's voltage, and a
// command that sets the channel table up for the scenario. The main window
// does the connecting; the panel only says what the user chose.
#pragma once
#include <QDialog>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

class SimInstrumentPanel : public QDialog {
  Q_OBJECT

 public:
  explicit SimInstrumentPanel(QWidget* parent = nullptr);

  QCheckBox* connectBox;
  QComboBox* scenarioBox;  // item 0: the calibrator; then the scenarios
  QDoubleSpinBox* voltsBox;
  QPushButton* setupChannelsButton;
  QLabel* infoLabel;

  // The scenario chosen ("" = the calibrator).
  std::string scenario() const;
  void selectScenario(const std::string& scenario);
  // Shows the connection as the main window made it (without telling it
  // back), and what the instrument is.
  void showConnected(bool connected, const QString& info);

  // --- What the main window connects ---
  std::function<void(bool connect)> onConnect;
  std::function<void(const std::string& scenario)> onScenario;
  std::function<void(double volts)> onVolts;
  std::function<void(const std::string& scenario)> onSetupChannels;

 private:
  void scenarioChanged();
};
