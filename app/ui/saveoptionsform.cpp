/*
 * Builds the save-options dialog as a column of five check boxes over an OK/Cancel row. Ticking
 * ConfigOnly or Filter re-runs saveOptionsEnabled, which decides which of Marker, Filter and
 * AsTextFile can be used. prepare must run before each showing so those rules see the current
 * marker selection.
 */
#include "app/ui/saveoptionsform.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/ui/controls.h"

TSaveOptionsForm::TSaveOptionsForm(QWidget* parent) : QDialog(parent) {
  setObjectName("TSaveOptionsForm");
  setWindowTitle("Параметры сохранения");
  auto* layout = new QVBoxLayout(this);
  // Each box is appended to the column as it is made, so the boxes appear top to bottom in the
  // order of the calls below.
  auto box = [layout](const char* name, const QString& caption) {
    auto* check = new QCheckBox(caption);
    check->setObjectName(name);
    layout->addWidget(check);
    return check;
  };
  ConfigOnly = box("ConfigOnly", "Только набор каналов (без данных)");
  Filter = box("Filter", "С фильтром выбросов, как на экране");
  Marker = box("Marker", "Только участок между выбранными маркерами");
  Compress = box("Compress", "Сжать");
  AsTextFile = box("AsTextFile", "Текстовым файлом");
  layout->addLayout(dialogButtonRow(*this, BitBtn1, "BitBtn1", "ОК", BitBtn2, "BitBtn2", "Отмена"));
  // clicked fires only on user clicks, not on setChecked, so prepare's unticking does not re-run
  // the rules; that is why prepare calls applyRules itself.
  connect(ConfigOnly, &QCheckBox::clicked, this, &TSaveOptionsForm::applyRules);
  connect(Filter, &QCheckBox::clicked, this, &TSaveOptionsForm::applyRules);
}

void TSaveOptionsForm::prepare(bool twoMarkersSelected) {
  twoMarkersSelected_ = twoMarkersSelected;
  // AsTextFile is left out, so its tick carries over from the last time the dialog was used.
  for (QCheckBox* box : {Marker, Filter, ConfigOnly, Compress}) box->setChecked(false);
  applyRules();
}

void TSaveOptionsForm::applyRules() {
  SaveOptions ticked;
  ticked.ConfigOnly = ConfigOnly->isChecked();
  ticked.Filter = Filter->isChecked();
  const SaveOptionsEnabled enabled = saveOptionsEnabled(ticked, twoMarkersSelected_);
  Marker->setEnabled(enabled.Marker);
  Filter->setEnabled(enabled.Filter);
  AsTextFile->setEnabled(enabled.AsTextFile);
}

SaveOptions TSaveOptionsForm::options() const {
  SaveOptions o;
  o.ConfigOnly = ConfigOnly->isChecked();
  // A box that is ticked but was later disabled by the rules counts as unticked, so a stale tick
  // never reaches the save command.
  o.Filter = Filter->isChecked() && Filter->isEnabled();
  o.Marker = Marker->isChecked() && Marker->isEnabled();
  o.Compress = Compress->isChecked();
  o.AsTextFile = AsTextFile->isChecked();
  // AsTextFile's raw tick is passed on with its enabled state beside it, and the caller weighs the
  // two.
  o.asTextFileEnabled = AsTextFile->isEnabled();
  return o;
}
