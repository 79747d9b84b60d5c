// TNameEditForm: the editor of one names-list entry. The list window fills
// it (resetForAdd, fillFrom), shows it modally and on OK reads entry().
//
// Rules the controls keep by themselves: the name-only box CheckBox1
// disables the scale group RzGroupBox1; the stronger smoothing SpeedButton3
// is usable only while smoothing SpeedButton2 is down; choosing a type in
// ComboBox1 puts its caption into the name, except for the last item
// ("Прочее"), which is no sensor name.
#pragma once
#include <QDialog>

#include "app/namelist.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLineEdit;
class QToolButton;

class TNameEditForm : public QDialog {
  Q_OBJECT

 public:
  explicit TNameEditForm(QWidget* parent = nullptr);

  QLineEdit* nameE;
  QComboBox* ComboBox1;  // type list
  QCheckBox* CheckBox1;  // name only
  QGroupBox* RzGroupBox1;
  QLineEdit* MinValE;
  QLineEdit* MaxValE;
  QLineEdit* MySuperEdit4;  // division value
  QLineEdit* EDizmE;        // units
  QToolButton* InvBtn;
  QToolButton* SpeedButton2;  // smoothing
  QToolButton* SpeedButton3;  // stronger smoothing
  QDialogButtonBox* buttons;

  // The state for a new entry; the type list keeps its last choice.
  void resetForAdd();
  void fillFrom(const NameEntry& entry);
  // 0 off, 1 on, 2 stronger, from the smoothing buttons.
  int smoothing() const { return smoothing_; }
  // The entry the fields describe. Numbers are read leniently (unreadable
  // = 0); call after validate() said yes.
  NameEntry entry() const;
  // Empty when every number fits its field, else the message for the user.
  QString validate() const;

 public slots:
  void accept() override;

 private:
  void CheckBox1Click();
  void SpeedButton2Click();
  void comboBox1Activated(int index);
  void recomputeSmoothing();
  void setSmoothingButtons(int smoothing);

  int smoothing_ = 0;
};
