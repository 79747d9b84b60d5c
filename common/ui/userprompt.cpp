/*
 * Shows message boxes titled with the product name, unless a test has put in a handler for that
 * kind of box through setHandlers. The handlers live in one function-local static shared by every
 * call.
 */
#include "common/ui/userprompt.h"

#include <QMessageBox>

#include "common/product.h"

namespace userprompt {
namespace {

struct Handlers {
  std::function<void(const QString&)> message;
  std::function<bool(const QString&)> yesNo;
  std::function<Answer(const QString&)> yesNoCancel;
};

Handlers& handlers() {
  static Handlers current;
  return current;
}

QString title() { return QString::fromUtf8(kProductName); }

}  // namespace

void message(QWidget* parent, const QString& text) {
  // An installed handler takes over completely; no box is shown and parent is not used.
  if (handlers().message) return handlers().message(text);
  QMessageBox box(QMessageBox::Information, title(), text, QMessageBox::Ok, parent);
  box.exec();
}

bool yesNo(QWidget* parent, const QString& question) {
  if (handlers().yesNo) return handlers().yesNo(question);
  QMessageBox box(QMessageBox::Question, title(), question, QMessageBox::Yes | QMessageBox::No, parent);
  // No is the default, so Enter alone does not confirm.
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

Answer yesNoCancel(QWidget* parent, const QString& question) {
  if (handlers().yesNoCancel) return handlers().yesNoCancel(question);
  QMessageBox box(QMessageBox::Question, title(), question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                  parent);
  box.setDefaultButton(QMessageBox::Yes);
  // Escape or closing the box gives Cancel; any result other than Yes or No also maps to Cancel.
  box.setEscapeButton(QMessageBox::Cancel);
  switch (box.exec()) {
    case QMessageBox::Yes:
      return Answer::Yes;
    case QMessageBox::No:
      return Answer::No;
    default:
      return Answer::Cancel;
  }
}

void setHandlers(std::function<void(const QString&)> message, std::function<bool(const QString&)> yesNo,
                 std::function<Answer(const QString&)> yesNoCancel) {
  // All three are replaced at once; an empty one brings back its real box.
  handlers() = {std::move(message), std::move(yesNo), std::move(yesNoCancel)};
}

}  // namespace userprompt
