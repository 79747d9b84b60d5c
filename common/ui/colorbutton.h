// A colour button of the settings pages: shows its colour as a swatch and,
// when pressed, asks for a new one; an accepted choice becomes the button's
// colour and is announced by afterAccept, which the main window's colour
// handlers (CB1AfterAccept and the others) listen to.
#pragma once
#include <QToolButton>
#include <functional>
#include <optional>

#include "recording/channels.h"

class ColorButton : public QToolButton {
  Q_OBJECT

 public:
  ColorButton(const char* objectName, TColor color, const QString& caption, QWidget* parent = nullptr);

  TColor color() const { return color_; }
  // Shows the colour; announces nothing (restoring settings uses this).
  void setColor(TColor color);

  // How a colour is chosen: Qt's colour dialog, in Russian. Tests answer
  // it instead of a person; nothing is Cancel.
  static std::function<std::optional<TColor>(QWidget* parent, TColor current)>& chooser();

 signals:
  void afterAccept();

 private:
  void choose();
  void showSwatch();

  TColor color_;
};
