// Answers the program's real message boxes as a person would: while it
// lives it watches for a modal QMessageBox, notes its text and its button
// captions (without mnemonic marks), and clicks the button whose caption is
// next in `answers` (the box's default or escape button once the list is
// used up).
#pragma once
#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

class MessageBoxAnswerer : public QObject {
 public:
  explicit MessageBoxAnswerer(QStringList answers = {}) : answers_(std::move(answers)) {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, &MessageBoxAnswerer::answer);
    timer_.start();
  }

  QStringList texts;    // every box's text, in order
  QStringList buttons;  // the captions of the last box's buttons

 private:
  void answer() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || box == answered_) return;
    answered_ = box;
    texts << box->text();
    buttons.clear();
    QAbstractButton* choice = box->defaultButton();
    if (!choice) choice = box->escapeButton();
    for (QAbstractButton* button : box->buttons()) {
      const QString caption = QString(button->text()).remove('&');  // without the mnemonic mark
      buttons << caption;
      if (!answers_.isEmpty() && caption == answers_.first()) choice = button;
    }
    if (!answers_.isEmpty()) answers_.removeFirst();
    if (!choice && !box->buttons().isEmpty()) choice = box->buttons().first();
    QTest::mouseClick(choice, Qt::LeftButton);
  }

  QStringList answers_;
  QTimer timer_;
  QPointer<QMessageBox> answered_;
};
