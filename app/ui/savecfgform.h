// TSaveSFGForm: asks for the name a configuration is saved under. OK
// (RzButton1) is enabled only for a name that names a file of the CONFIG
// folder; the name is used as typed.
#pragma once
#include <QDialog>

class QLineEdit;
class QPushButton;

class TSaveSFGForm : public QDialog {
  Q_OBJECT

 public:
  explicit TSaveSFGForm(QWidget* parent = nullptr);

  QLineEdit* Edit1;
  QPushButton *RzButton1, *RzButton2;  // OK, Cancel

  QString name() const;

 private:
  void Edit1Change();
};
