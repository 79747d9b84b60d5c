#include "acquisition/ui/siminstrumentpanel.h"

#include <map>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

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
  ConnectBox = new QCheckBox("Имитатор подключен");
  ConnectBox->setObjectName("SimConnectBox");
  ScenarioBox = new QComboBox;
  ScenarioBox->setObjectName("SimScenarioBox");
  ScenarioBox->addItem("Калибратор: постоянное напряжение", QString());
  ScenarioBox->setItemData(0, "Одно и то же напряжение на всех входах", Qt::ToolTipRole);
  for (const sim::ScenarioInfo& info : sim::scenarioList()) {
    const ScenarioCaption caption = captionOf(info.name);
    ScenarioBox->addItem(caption.title, QString::fromStdString(info.name));
    ScenarioBox->setItemData(ScenarioBox->count() - 1, caption.details, Qt::ToolTipRole);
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
