// The program's small controls, built the same way everywhere: flat tool
// buttons named after their control, and editable choice boxes.
#pragma once
#include <QString>

class QComboBox;
class QToolButton;

QToolButton* MakeToolButton(const char* objectName, const QString& text, const QString& hint, bool checkable);

// An editable box offering `items`, wide enough for `minimumChars`.
template <typename Items>
QComboBox* MakeEditableCombo(const char* objectName, const Items& items, int minimumChars);

#include <QComboBox>

template <typename Items>
QComboBox* MakeEditableCombo(const char* objectName, const Items& items, int minimumChars) {
  auto* box = new QComboBox;
  box->setObjectName(objectName);
  box->setEditable(true);
  for (const char* item : items) box->addItem(item);
  box->setMinimumContentsLength(minimumChars);
  return box;
}
