#include "common/ui/controls.h"

#include <QDialog>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

#include "common/ui/icons.h"

QToolButton* makeToolButton(const char* objectName, const char* iconName, const QString& hint, bool checkable) {
  auto* button = new QToolButton;
  button->setObjectName(objectName);
  button->setIcon(toolIcon(iconName));
  button->setIconSize(QSize(kToolIconPixels, kToolIconPixels));
  button->setText(hint);
  button->setToolTip(hint);
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  button->setCheckable(checkable);
  button->setAutoRaise(true);
  return button;
}

QToolButton* makeTextButton(const char* objectName, const QString& text, const QString& hint) {
  auto* button = new QToolButton;
  button->setObjectName(objectName);
  button->setText(text);
  button->setToolTip(hint);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setAutoRaise(true);
  return button;
}

QHBoxLayout* dialogButtonRow(QDialog& dialog, QPushButton*& accept, const char* acceptName, const QString& acceptText,
                             QPushButton*& reject, const char* rejectName, const QString& rejectText,
                             bool acceptIsDefault) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  accept = new QPushButton(acceptText);
  accept->setObjectName(acceptName);
  accept->setDefault(acceptIsDefault);
  accept->setAutoDefault(acceptIsDefault);
  reject = new QPushButton(rejectText);
  reject->setObjectName(rejectName);
  reject->setAutoDefault(false);
  row->addWidget(accept);
  row->addWidget(reject);
  QObject::connect(accept, &QPushButton::clicked, &dialog, &QDialog::accept);
  QObject::connect(reject, &QPushButton::clicked, &dialog, &QDialog::reject);
  return row;
}

EntryBox::EntryBox(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setCompleter(nullptr);
  connect(this, &QComboBox::activated, this, &EntryBox::enter);
}

bool EntryBox::step(int direction) {
  const int at = findText(currentText());
  const int next = at + direction;
  if (at < 0 || next < 0 || next >= count()) return false;
  setCurrentIndex(next);
  enter();
  return true;
}

void EntryBox::enter() {
  // The list's current item follows a typed item text; otherwise the box
  // would report the typed text once more as a choice when it loses focus.
  const int at = findText(currentText());
  if (at >= 0 && at != currentIndex()) setCurrentIndex(at);
  emit entered();
  lastEntered_ = currentText();  // as the handler left it
}

void EntryBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    enter();
    event->accept();
    return;
  }
  QComboBox::keyPressEvent(event);
}

void EntryBox::focusInEvent(QFocusEvent* event) {
  lastEntered_ = currentText();
  QComboBox::focusInEvent(event);
}

void EntryBox::focusOutEvent(QFocusEvent* event) {
  // A message box or the list's own pop-up taking the focus is no entry.
  const Qt::FocusReason reason = event->reason();
  if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && currentText() != lastEntered_) enter();
  QComboBox::focusOutEvent(event);
}

void keepWidthForCaptions(QToolButton* button, const QStringList& captions) {
  const QString shown = button->text();
  int widest = 0;
  for (const QString& caption : captions) {
    button->setText(caption);
    widest = std::max(widest, button->sizeHint().width());
  }
  button->setText(shown);
  button->setMinimumWidth(widest);
}
