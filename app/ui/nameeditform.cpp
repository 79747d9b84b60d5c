/*
 * A dialog for editing one name-list entry: its name, channel type, a name-only flag and a scale
 * made of maximum, minimum, division, units, inversion and a smoothing level. resetForAdd or
 * fillFrom loads the controls, and entry() reads them back into a NameEntry, with the numbers kept
 * as whole hundredths. accept() refuses to close while any scale number is too big to store. The
 * smoothing level is kept in smoothing_ and recomputed from the two smoothing buttons whenever
 * either of them changes.
 */
#include "app/ui/nameeditform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/numbertext.h"
#include "common/ui/userprompt.h"
#include "recording/formatfloat.h"

namespace {

// Checkable text-only button shared by the inversion and smoothing toggles.
QToolButton* toggleButton(const QString& text, const QString& objectName, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(text);
  button->setObjectName(objectName);
  button->setCheckable(true);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setMinimumWidth(96);
  // The down state must read at a glance, also on a dark palette.
  button->setStyleSheet(
      "QToolButton { padding: 3px 10px; border: 1px solid palette(mid); border-radius: 3px;"
      " background: palette(button); }"
      "QToolButton:checked { background: palette(highlight); color: palette(highlighted-text);"
      " border-color: palette(highlight); }");
  return button;
}

QLineEdit* numberEdit(const QString& objectName, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(objectName);
  edit->setAlignment(Qt::AlignRight);
  edit->setMaximumWidth(110);
  return edit;
}

// Hundredths are shown with two decimals; 1234 becomes "12.34".
QString hundredthsText(int32_t hundredths) { return QString::fromStdString(formatFloat("0.00", hundredths / 100.0)); }

// A number that cannot be read, or one too big to fit, becomes 0; validate catches the too-big
// case before the dialog closes.
int32_t hundredthsIn(const QLineEdit* edit) {
  return ::hundredthsOf(readNumberText(edit->text().toStdString())).value_or(0);
}

}  // namespace

TNameEditForm::TNameEditForm(QWidget* parent) : QDialog(parent) {
  setObjectName("TNameEditForm");
  setWindowTitle(QStringLiteral("Наименование канала"));

  nameE = new QLineEdit(this);
  nameE->setObjectName("NameE");
  nameE->setMaxLength(255);
  nameE->setMinimumWidth(320);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  // Items follow the type list's order; typeCodeOfListIndex and listIndexOfTypeCode translate
  // between an index and a stored code.
  for (const char* caption : typeListCaptions()) ComboBox1->addItem(QString::fromUtf8(caption));
  CheckBox1 = new QCheckBox(QStringLiteral("Только наименование (без шкалы)"), this);
  CheckBox1->setObjectName("CheckBox1");

  RzGroupBox1 = new QGroupBox(QStringLiteral("Шкала"), this);
  RzGroupBox1->setObjectName("RzGroupBox1");
  MinValE = numberEdit("MinValE", RzGroupBox1);
  MaxValE = numberEdit("MaxValE", RzGroupBox1);
  MySuperEdit4 = numberEdit("MySuperEdit4", RzGroupBox1);
  EDizmE = new QLineEdit(RzGroupBox1);
  EDizmE->setObjectName("EDizmE");
  EDizmE->setMaxLength(int(kMaxUnitsChars));
  EDizmE->setMaximumWidth(110);
  InvBtn = toggleButton(QStringLiteral("Инверсия"), "InvBtn", RzGroupBox1);
  SpeedButton2 = toggleButton(QStringLiteral("Сглаживание"), "SpeedButton2", RzGroupBox1);
  SpeedButton3 = toggleButton(QStringLiteral("Сильнее"), "SpeedButton3", RzGroupBox1);
  InvBtn->setToolTip(QStringLiteral("Рисовать канал перевёрнутым"));
  SpeedButton3->setToolTip(QStringLiteral("Более сильное сглаживание"));

  auto* scale = new QFormLayout;
  scale->addRow(QStringLiteral("Максимум:"), MaxValE);
  scale->addRow(QStringLiteral("Минимум:"), MinValE);
  scale->addRow(QStringLiteral("Цена деления:"), MySuperEdit4);
  scale->addRow(QStringLiteral("Единицы:"), EDizmE);
  auto* toggles = new QHBoxLayout;
  toggles->addWidget(InvBtn);
  toggles->addSpacing(12);
  toggles->addWidget(SpeedButton2);
  toggles->addWidget(SpeedButton3);
  toggles->addStretch(1);
  auto* group = new QVBoxLayout(RzGroupBox1);
  group->addLayout(scale);
  group->addLayout(toggles);

  buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

  auto* top = new QFormLayout;
  top->addRow(QStringLiteral("Наименование:"), nameE);
  top->addRow(QStringLiteral("Тип канала:"), ComboBox1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(CheckBox1);
  layout->addWidget(RzGroupBox1);
  layout->addWidget(buttons);
  // The dialog takes its contents' size and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
  connect(SpeedButton2, &QToolButton::toggled, this, [this] { SpeedButton2Click(); });
  connect(SpeedButton3, &QToolButton::toggled, this, [this] { recomputeSmoothing(); });
  // `activated` fires only on a user's choice, so setCurrentIndex in fillFrom does not overwrite a
  // loaded entry's name.
  connect(ComboBox1, &QComboBox::activated, this, [this](int index) { comboBox1Activated(index); });
  connect(buttons, &QDialogButtonBox::accepted, this, &TNameEditForm::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TNameEditForm::reject);

  resetForAdd();
}

void TNameEditForm::resetForAdd() {
  nameE->clear();
  // A new entry starts as name only, so the scale group is disabled.
  CheckBox1->setChecked(true);
  MinValE->setText("0.00");
  MySuperEdit4->setText("1.00");
  MaxValE->setText("10.00");
  EDizmE->setText(QStringLiteral("В"));
  InvBtn->setChecked(false);
  setSmoothingButtons(0);
  // setChecked emits toggled only when the state changes, so the group's enabled state is set
  // explicitly here.
  CheckBox1Click();
  nameE->setFocus();
}

void TNameEditForm::fillFrom(const NameEntry& entry) {
  nameE->setText(QString::fromStdString(entry.name));
  // Only the value 1 counts as name only; any other value leaves the box clear.
  CheckBox1->setChecked(entry.nameOnly == 1);
  MinValE->setText(hundredthsText(entry.minimum));
  MaxValE->setText(hundredthsText(entry.maximum));
  MySuperEdit4->setText(hundredthsText(entry.division));
  EDizmE->setText(QString::fromStdString(entry.units));
  ComboBox1->setCurrentIndex(listIndexOfTypeCode(entry.type));
  InvBtn->setChecked(entry.inverted == 1);
  // Values 0, 1 and 2 map directly; a larger value such as 3 presses only the first button and so
  // reads back as 1.
  setSmoothingButtons(entry.smoothing);
  CheckBox1Click();
  nameE->setFocus();
}

NameEntry TNameEditForm::entry() const {
  NameEntry e;
  e.name = nameE->text().toStdString();
  e.minimum = hundredthsIn(MinValE);
  e.maximum = hundredthsIn(MaxValE);
  e.division = hundredthsIn(MySuperEdit4);
  e.type = typeCodeOfListIndex(ComboBox1->currentIndex());
  e.nameOnly = CheckBox1->isChecked() ? 1 : 0;
  // The level comes from smoothing_, not from the buttons, so a pressed but disabled "stronger"
  // button is ignored.
  e.smoothing = uint8_t(smoothing_);
  e.inverted = InvBtn->isChecked() ? 1 : 0;
  e.units = cutUnits(EDizmE->text().toStdString());
  return e;
}

QString TNameEditForm::validate() const {
  // Unreadable numbers are 0 by the program's rule; only a number too big
  // for the file's field needs the user.
  const std::pair<const QLineEdit*, const char*> fields[] = {
      {MaxValE, "Максимум"}, {MinValE, "Минимум"}, {MySuperEdit4, "Цена деления"}};
  for (const auto& [edit, label] : fields) {
    // Fields are checked in the order maximum, minimum, division, and only the first that is too
    // big is reported; the limits are those of a signed 32-bit count of hundredths.
    if (!hundredthsOf(readNumberText(edit->text().toStdString())))
      return QStringLiteral("Число «%1» в поле «%2» слишком велико: допустимо от -21474836.48 до 21474836.47.")
          .arg(edit->text(), QString::fromUtf8(label));
  }
  return {};
}

void TNameEditForm::accept() {
  const QString problem = validate();
  if (!problem.isEmpty()) {
    userprompt::message(this, problem);
    return;
  }
  QDialog::accept();
}

void TNameEditForm::CheckBox1Click() {
  RzGroupBox1->setEnabled(!CheckBox1->isChecked());
  recomputeSmoothing();
}

void TNameEditForm::SpeedButton2Click() {
  // A disabled "stronger" button keeps its pressed state, so pressing smoothing again brings back
  // level 2.
  SpeedButton3->setEnabled(SpeedButton2->isChecked());
  recomputeSmoothing();
}

void TNameEditForm::recomputeSmoothing() {
  // Level 0 means off, 1 means smoothing and 2 means stronger; "stronger" alone, without
  // smoothing, gives 0.
  if (!SpeedButton2->isChecked())
    smoothing_ = 0;
  else
    smoothing_ = SpeedButton3->isChecked() ? 2 : 1;
}

void TNameEditForm::setSmoothingButtons(int smoothing) {
  SpeedButton2->setChecked(smoothing >= 1);
  SpeedButton3->setChecked(smoothing == 2);
  SpeedButton3->setEnabled(SpeedButton2->isChecked());
  recomputeSmoothing();
}

void TNameEditForm::comboBox1Activated(int index) {
  // A choice of the list's last item, or no choice at all, leaves the typed name as it is.
  if (index < 0 || index >= ComboBox1->count() - 1) return;
  nameE->setText(ComboBox1->itemText(index));
}
