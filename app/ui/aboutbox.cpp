#include "app/ui/aboutbox.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "app/recorderrules.h"

TAboutBox::TAboutBox(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::WindowStaysOnTopHint) {
  setObjectName("TAboutBox");
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(QString("<h1 style='color:#7CFC00'>%1</h1>").arg(kProductName));
  auto* text = new QLabel(QString("Осциллограф-мотортестер для диагностики двигателей<br>%1<br><br>"
                                  "Нажмите любую клавишу")
                              .arg(kProductAddress));
  text->setAlignment(Qt::AlignCenter);
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);
  layout->addWidget(text);
  setStyleSheet("TAboutBox { background: #101418; } QLabel { color: #d0d8e0; }");
  setAttribute(Qt::WA_StyledBackground);
  resize(420, 220);
}

void TAboutBox::showModal() {
  setWindowModality(Qt::ApplicationModal);
  show();
  raise();
  activateWindow();
}

void TAboutBox::showEvent(QShowEvent* event) {
  // In the middle of the screen: without a window manager nobody else places it.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  QWidget::showEvent(event);
}
