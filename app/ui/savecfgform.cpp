/*
 * Builds the dialog that asks for a configuration name: a line edit, a hint and an OK/Cancel row,
 * with OK enabled only while isConfigName accepts the typed text.
 */
#include "app/ui/savecfgform.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/configfile.h"
#include "common/ui/controls.h"

TSaveSFGForm::TSaveSFGForm(QWidget* parent) : QDialog(parent) {
  setObjectName("TSaveSFGForm");
  setWindowTitle("Сохранить конфигурацию");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Название конфигурации:"));
  Edit1 = new QLineEdit;
  Edit1->setObjectName("Edit1");
  Edit1->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
  layout->addWidget(Edit1);
  auto* hint = new QLabel("Сохраняются каналы осциллографа с их настройками, синхронизация и развертка.");
  hint->setWordWrap(true);
  layout->addWidget(hint);
  layout->addLayout(dialogButtonRow(*this, RzButton1, "RzButton1", "ОК", RzButton2, "RzButton2", "Отмена"));
  connect(Edit1, &QLineEdit::textChanged, this, &TSaveSFGForm::Edit1Change);
  // Run once by hand because textChanged fires only on later edits; without this OK would keep a
  // button's default enabled state until the first keystroke.
  Edit1Change();
}

// The text is returned exactly as typed, with no trimming, so it is the same string that
// Edit1Change checked.
QString TSaveSFGForm::name() const { return Edit1->text(); }

void TSaveSFGForm::Edit1Change() { RzButton1->setEnabled(isConfigName(Edit1->text().toStdString())); }
