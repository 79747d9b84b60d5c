#include "app/ui/apptheme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

QPalette darkPalette() {
  QPalette p;
  const QColor window(38, 41, 46), base(24, 26, 30), text(220, 224, 228), dim(120, 126, 134);
  const QColor accent(46, 160, 67);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, QColor(32, 35, 40));
  p.setColor(QPalette::ToolTipBase, QColor(250, 250, 220));
  p.setColor(QPalette::ToolTipText, Qt::black);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, QColor(50, 54, 60));
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, Qt::red);
  p.setColor(QPalette::Highlight, accent);
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, QColor(90, 170, 255));
  p.setColor(QPalette::PlaceholderText, dim);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, dim);
  p.setColor(QPalette::Disabled, QPalette::Button, QColor(44, 47, 52));
  return p;
}

void applyDarkTheme(QApplication& app) {
  app.setStyle(QStyleFactory::create("Fusion"));
  app.setPalette(darkPalette());
}
