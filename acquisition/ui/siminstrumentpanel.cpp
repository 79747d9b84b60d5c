#include "acquisition/ui/siminstrumentpanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>

#include "sim/scenarios.h"

namespace {

// What the technician reads in the list; the synthesiser's own names and
// summaries are for the command-line tool.
struct ScenarioCaption {
  QString title, details;
};

ScenarioCaption captionOf(const std::string& scenario) {
  static const std::map<std::string, ScenarioCaption> captions{
      {"g16a",
       {"Мотортестер, классика: 4 цил. (g16a)",
        "4 цилиндра, порядок 1-3-4-2, холостой ход; ёмкостный датчик и клипса синхронизации, 200 кГц"}},
      {"capa-ok",
       {"Осциллограф: зажигание, датчик Холла, форсунка (capa-ok)",
        "Ёмкостный датчик, датчик Холла распредвала, форсунка; 4 цилиндра, холостой ход, 100 кГц"}},
      {"mmc-6g72-primary",
       {"Первичка V6, три катушки (mmc-6g72-primary)",
        "Первичные цепи зажигания V6 с парными катушками; холостой ход и перегазовка, 40 кГц"}},
      {"suzuki-h25a",
       {"Датчики V6: ДПКВ, форсунка, лямбда, ДАД (suzuki-h25a)",
        "Сигнал зажигания, форсунка, ШИМ, лямбда-зонд, ДАД, опорное напряжение, ДПКВ; перегазовка, 20 кГц"}},
      {"dis4",
       {"Мотортестер, DIS: 4 цил. (dis4)",
        "4 цилиндра, парные катушки, обе полярности и клипса синхронизации, 133 кГц"}},
      {"ignition-faults",
       {"Мотортестер: неисправности зажигания (ignition-faults)",
        "Залитая свеча, обрыв провода и пропуски искры, 200 кГц"}},
      {"sensors",
       {"Датчики: ДПКВ 60-2, Холл, давление, K-line (sensors)",
        "Зубчатый диск 60-2, датчик Холла распредвала, давление в цилиндре, K-line 10400 бод; перегазовка, 100 кГц"}},
  };
  const auto found = captions.find(scenario);
  if (found != captions.end()) return found->second;
  return {QString::fromStdString(scenario), QString()};
}

}  // namespace

SimInstrumentPanel::SimInstrumentPanel(QWidget* parent) : QDialog(parent) {
  setObjectName("SimInstrumentPanel");
  setWindowTitle("Имитатор прибора");
  connectBox = new QCheckBox("Имитатор подключен");
  connectBox->setObjectName("SimConnectBox");
  scenarioBox = new QComboBox;
  scenarioBox->setObjectName("SimScenarioBox");
  scenarioBox->addItem("Калибратор: постоянное напряжение", QString());
  scenarioBox->setItemData(0, "Одно и то же напряжение на всех входах", Qt::ToolTipRole);
  for (const sim::ScenarioInfo& info : sim::scenarioList()) {
    const ScenarioCaption caption = captionOf(info.name);
    scenarioBox->addItem(caption.title, QString::fromStdString(info.name));
    scenarioBox->setItemData(scenarioBox->count() - 1, caption.details, Qt::ToolTipRole);
  }
  voltsBox = new QDoubleSpinBox;
  voltsBox->setObjectName("SimVoltsBox");
  voltsBox->setRange(-200, 200);
  voltsBox->setDecimals(3);
  voltsBox->setSingleStep(0.1);
  voltsBox->setSuffix(" В");
  voltsBox->setLocale(QLocale::c());  // a full stop, as in every number of the program
  setupChannelsButton = new QPushButton("Настроить каналы по сценарию");
  setupChannelsButton->setObjectName("SimSetupChannels");
  setupChannelsButton->setToolTip("Включить в таблице каналов входы сценария с их наименованиями и диапазонами");
  infoLabel = new QLabel;
  infoLabel->setObjectName("SimInfoLabel");
  infoLabel->setWordWrap(true);
  setMinimumWidth(420);

  auto* form = new QFormLayout;
  form->addRow(connectBox);
  form->addRow("На входах:", scenarioBox);
  form->addRow("Калибратор:", voltsBox);
  form->addRow(setupChannelsButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(infoLabel);
  layout->addStretch(1);

  connect(connectBox, &QCheckBox::toggled, this, [this](bool on) {
    if (onConnect) onConnect(on);
  });
  connect(scenarioBox, &QComboBox::currentIndexChanged, this, [this] { scenarioChanged(); });
  connect(voltsBox, &QDoubleSpinBox::valueChanged, this, [this](double volts) {
    if (onVolts) onVolts(volts);
  });
  connect(setupChannelsButton, &QPushButton::clicked, this, [this] {
    if (onSetupChannels) onSetupChannels(scenario());
  });
  scenarioChanged();
  showConnected(false, QString());
}

std::string SimInstrumentPanel::scenario() const { return scenarioBox->currentData().toString().toStdString(); }

void SimInstrumentPanel::selectScenario(const std::string& scenario) {
  const int at = scenarioBox->findData(QString::fromStdString(scenario));
  if (at >= 0) scenarioBox->setCurrentIndex(at);
}

void SimInstrumentPanel::scenarioChanged() {
  const bool calibrator = scenario().empty();
  voltsBox->setEnabled(calibrator);
  setupChannelsButton->setEnabled(!calibrator && connectBox->isChecked());
  if (onScenario) onScenario(scenario());
}

void SimInstrumentPanel::showConnected(bool connected, const QString& info) {
  {
    const QSignalBlocker block(connectBox);
    connectBox->setChecked(connected);
  }
  setupChannelsButton->setEnabled(connected && !scenario().empty());
  infoLabel->setText(connected ? info : "Прибор не подключен.");
  adjustSize();
}
