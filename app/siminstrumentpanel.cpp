#include "app/siminstrumentpanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "sim/scenarios.h"

SimInstrumentPanel::SimInstrumentPanel(QWidget* parent) : QDialog(parent) {
  setObjectName("SimInstrumentPanel");
  setWindowTitle("Имитатор прибора");
  ConnectBox = new QCheckBox("Имитатор подключен");
  ConnectBox->setObjectName("SimConnectBox");
  ScenarioBox = new QComboBox;
  ScenarioBox->setObjectName("SimScenarioBox");
  ScenarioBox->addItem("Калибратор: постоянное напряжение", QString());
  ScenarioBox->setItemData(0, "Одно и то же напряжение на всех входах", Qt::ToolTipRole);
  for (const sim::ScenarioInfo& info : sim::scenarioList()) {
    ScenarioBox->addItem(QString::fromStdString(info.name), QString::fromStdString(info.name));
    ScenarioBox->setItemData(ScenarioBox->count() - 1, QString::fromStdString(info.summary), Qt::ToolTipRole);
  }
  VoltsBox = new QDoubleSpinBox;
  VoltsBox->setObjectName("SimVoltsBox");
  VoltsBox->setRange(-200, 200);
  VoltsBox->setDecimals(3);
  VoltsBox->setSingleStep(0.1);
  VoltsBox->setSuffix(" В");
  VoltsBox->setLocale(QLocale::c());  // a full stop, as in every number of the program
  SetupChannelsButton = new QPushButton("Настроить каналы по сценарию");
  SetupChannelsButton->setObjectName("SimSetupChannels");
  SetupChannelsButton->setToolTip("Включить в таблице каналов входы сценария с их наименованиями и диапазонами");
  InfoLabel = new QLabel;
  InfoLabel->setObjectName("SimInfoLabel");
  InfoLabel->setWordWrap(true);
  setMinimumWidth(420);

  auto* form = new QFormLayout;
  form->addRow(ConnectBox);
  form->addRow("На входах:", ScenarioBox);
  form->addRow("Калибратор:", VoltsBox);
  form->addRow(SetupChannelsButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(InfoLabel);
  layout->addStretch(1);

  connect(ConnectBox, &QCheckBox::toggled, this, [this](bool on) {
    if (onConnect) onConnect(on);
  });
  connect(ScenarioBox, &QComboBox::currentIndexChanged, this, [this] { scenarioChanged(); });
  connect(VoltsBox, &QDoubleSpinBox::valueChanged, this, [this](double volts) {
    if (onVolts) onVolts(volts);
  });
  connect(SetupChannelsButton, &QPushButton::clicked, this, [this] {
    if (onSetupChannels) onSetupChannels(scenario());
  });
  scenarioChanged();
  showConnected(false, QString());
}

std::string SimInstrumentPanel::scenario() const { return ScenarioBox->currentData().toString().toStdString(); }

void SimInstrumentPanel::selectScenario(const std::string& scenario) {
  const int at = ScenarioBox->findData(QString::fromStdString(scenario));
  if (at >= 0) ScenarioBox->setCurrentIndex(at);
}

void SimInstrumentPanel::scenarioChanged() {
  const bool calibrator = scenario().empty();
  VoltsBox->setEnabled(calibrator);
  SetupChannelsButton->setEnabled(!calibrator && ConnectBox->isChecked());
  if (onScenario) onScenario(scenario());
}

void SimInstrumentPanel::showConnected(bool connected, const QString& info) {
  {
    const QSignalBlocker block(ConnectBox);
    ConnectBox->setChecked(connected);
  }
  SetupChannelsButton->setEnabled(connected && !scenario().empty());
  InfoLabel->setText(connected ? info : "Прибор не подключен.");
  adjustSize();
}
