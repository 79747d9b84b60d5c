#include "app/controls.h"

#include <QToolButton>

QToolButton* MakeToolButton(const char* objectName, const QString& text, const QString& hint, bool checkable) {
  auto* button = new QToolButton;
  button->setObjectName(objectName);
  button->setText(text);
  button->setToolTip(hint);
  button->setCheckable(checkable);
  button->setAutoRaise(true);
  button->setMinimumWidth(28);
  return button;
}
