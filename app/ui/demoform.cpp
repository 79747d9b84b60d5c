/*
 * Builds the tour's step dialog and shows one step at a time: showStep puts the text in the
 * word-wrapped label, resizes the dialog to fit it, moves its top left to the given point, focuses
 * OK and runs it modally.
 */
#include "app/ui/demoform.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/ui/controls.h"

namespace {
constexpr int kTextWidth = 360;
}

TDEMOFORM::TDEMOFORM(QWidget* parent) : QDialog(parent) {
  setObjectName("DEMOFORM");
  setWindowTitle("Демонстрация");
  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel;
  Label1->setObjectName("Label1");
  Label1->setWordWrap(true);
  Label1->setFixedWidth(kTextWidth);
  Label1->setMinimumHeight(48);
  layout->addWidget(Label1);
  layout->addLayout(dialogButtonRow(*this, Button1, "Button1", "ОК", Button2, "Button2", "Отмена"));
}

bool TDEMOFORM::showStep(const QString& text, const QPoint& corner) {
  Label1->setText(text);
  adjustSize();
  move(corner);
  Button1->setFocus();
  return exec() == QDialog::Accepted;
}
