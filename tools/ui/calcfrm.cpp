/*
 * Builds the calculator window and runs a formula on a repeating Timer1 while started. Button1
 * toggles the timer. Each tick re-reads the formula from Edit1, evaluates it with MathParser1 and
 * writes the result into Label3, formatted by Edit2 unless the result is text. Each variable name
 * the parser meets is passed through OnGetVar to MathParser1GetVar, which reads the value from
 * liveVariable over the scope's model. The entry chosen in ComboBox1 sets the tick interval.
 */
#include "tools/ui/calcfrm.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "recording/formatfloat.h"
#include "tools/calcvars.h"
#include "view/ui/oscdraw.h"

namespace {

// Text for the help tab only; the variable names are resolved by liveVariable, not matched against
// this text.
const char* const kHelp =
    "Переменные: chNword, где N — номер канала осциллографа (1..10), word:\n"
    "  Duration — период, мс\n"
    "  DurationU, DurationD — длительности верхней и нижней частей, мс\n"
    "  Freq — частота, Гц\n"
    "  Duty — скважность, %\n\n"
    "Действия: + - * / ^ и скобки.\n"
    "Функции: ABS ATAN COS EXP LN ROUND SIN SQRT SQR TRUNC,\n"
    "STR DATETIMETOSTR DECMONTH SPELLDIGIT.\n\n"
    "Пример: ch1Freq*60 — обороты по частоте канала 1.";

}  // namespace

Tcalcform::Tcalcform(ToscDrawWindow* scope, QWidget* parent) : QWidget(parent, Qt::Window), scope_(scope) {
  setObjectName("calcform");
  setWindowTitle("Калькулятор");
  auto* layout = new QVBoxLayout(this);
  PageControl1 = new QTabWidget;
  PageControl1->setObjectName("PageControl1");
  auto* page = new QWidget;
  auto* form = new QFormLayout(page);
  Edit1 = new QLineEdit("ch1Freq*60");
  Edit1->setObjectName("Edit1");
  form->addRow("Формула", Edit1);
  Edit2 = new QLineEdit("0.00");
  Edit2->setObjectName("Edit2");
  form->addRow("Формат", Edit2);
  ComboBox1 = new QComboBox;
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->addItems({"1 раз в секунду", "2 раза в секунду", "5 раз в секунду", "10 раз в секунду"});
  ComboBox1->setCurrentIndex(1);
  form->addRow("Обновление", ComboBox1);
  Button1 = new QPushButton;
  Button1->setObjectName("Button1");
  form->addRow(Button1);
  Label3 = new QLabel("0");
  Label3->setObjectName("Label3");
  QFont big = Label3->font();
  big.setPointSize(20);
  big.setBold(true);
  Label3->setFont(big);
  Label3->setAlignment(Qt::AlignCenter);
  Label3->setMinimumHeight(48);
  form->addRow(Label3);
  PageControl1->addTab(page, "Расчёт");
  auto* help = new QLabel(kHelp);
  help->setWordWrap(true);
  help->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  PageControl1->addTab(help, "Справка");
  layout->addWidget(PageControl1);

  // The adapter drops the parser pointer and the string argument and passes the rest on to
  // MathParser1GetVar.
  MathParser1.OnGetVar = [this](TMathParser*, const std::string& name, TokenKind& kind, long double& value,
                                std::string&, bool& found) { MathParser1GetVar(name, kind, value, found); };
  Timer1.setSingleShot(false);
  connect(&Timer1, &QTimer::timeout, this, &Tcalcform::Timer1Timer);
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, &Tcalcform::ComboBox1Change);
  connect(Button1, &QPushButton::clicked, this, &Tcalcform::Button1Click);
  // Run once here so the interval matches the default entry (2 per second, 500 ms) before the
  // first start.
  ComboBox1Change();
  showRunning(false);
  resize(320, 220);
}

void Tcalcform::showRunning(bool running) { Button1->setText(running ? "Стоп" : "Старт"); }

// "5 раз в секунду": five updates a second, one every 200 ms.
void Tcalcform::ComboBox1Change() {
  // The entry's first word gives the rate: "10 раз в секунду" gives 10, i.e. a 100 ms interval;
  // anything that is not a positive number leaves the interval unchanged.
  const int perSecond = ComboBox1->currentText().section(' ', 0, 0).toInt();
  if (perSecond > 0) Timer1.setInterval(1000 / perSecond);
}

void Tcalcform::Button1Click() {
  if (Timer1.isActive()) {
    Timer1.stop();
  } else {
    // Each tick sets the formula again, so edits made while running take effect on the next tick.
    MathParser1.ParseString = Edit1->text().toStdString();
    Timer1.start();
  }
  showRunning(Timer1.isActive());
}

// A formula that does not evaluate leaves the last result standing.
void Tcalcform::Timer1Timer() {
  // Stopping and restarting around the evaluation makes the next tick come a full interval after
  // this one ends.
  Timer1.stop();
  MathParser1.ParseString = Edit1->text().toStdString();
  if (MathParser1.parse()) {
    // Text results are shown as they are; numbers go through formatFloat with the pattern in
    // Edit2.
    const std::string text = MathParser1.resultIsString
                                 ? MathParser1.parseText
                                 : formatFloat(Edit2->text().toStdString(), double(MathParser1.parseValue));
    Label3->setText(QString::fromStdString(text));
  }
  Timer1.start();
}

void Tcalcform::MathParser1GetVar(const std::string& name, TokenKind& kind, long double& value, bool& found) {
  // Every name is reported as a value; found is set only when liveVariable finds the readout.
  kind = tkValue;
  switch (liveVariable(scope_->model, name, value)) {
    case LiveVariableAnswer::Found:
      found = true;
      break;
    case LiveVariableAnswer::ChannelMissing:
      // A named channel that is missing shows the error text; for a name that is not a variable,
      // found stays as the parser passed it.
      Label3->setText("Ошибка!");
      break;
    case LiveVariableAnswer::NotAVariable:
      break;
  }
}

// Like closeEvent, this stops the timer and resets Button1's caption, so the next start begins
// afresh.
void Tcalcform::reset() {
  Timer1.stop();
  showRunning(false);
  hide();
}

void Tcalcform::closeEvent(QCloseEvent* event) {
  Timer1.stop();
  showRunning(false);
  QWidget::closeEvent(event);
}
