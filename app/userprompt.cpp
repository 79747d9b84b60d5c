#include "app/userprompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

namespace userprompt {
namespace {

std::function<void(const QString&)>& messageHandler() {
  static std::function<void(const QString&)> handler;
  return handler;
}

std::function<bool(const QString&)>& yesNoHandler() {
  static std::function<bool(const QString&)> handler;
  return handler;
}

QString title() {
  const QString name = QApplication::applicationDisplayName();
  return name.isEmpty() ? QStringLiteral("Korvid") : name;
}

}  // namespace

void Message(QWidget* parent, const QString& text) {
  if (messageHandler()) return messageHandler()(text);
  QMessageBox box(QMessageBox::Information, title(), text, QMessageBox::Ok, parent);
  box.button(QMessageBox::Ok)->setText(QStringLiteral("ОК"));
  box.exec();
}

bool YesNo(QWidget* parent, const QString& question) {
  if (yesNoHandler()) return yesNoHandler()(question);
  QMessageBox box(QMessageBox::Question, title(), question, QMessageBox::Yes | QMessageBox::No, parent);
  box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
  box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
  box.setDefaultButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

void SetHandlers(std::function<void(const QString&)> message, std::function<bool(const QString&)> yesNo) {
  messageHandler() = std::move(message);
  yesNoHandler() = std::move(yesNo);
}

}  // namespace userprompt
