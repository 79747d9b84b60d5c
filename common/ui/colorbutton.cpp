#include "common/ui/colorbutton.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

#include "common/ui/qtpaint.h"

namespace {

std::optional<TColor> askForColor(QWidget* parent, TColor current) {
  QColorDialog dialog(toQColor(current), parent);
  dialog.setWindowTitle("Выбор цвета");
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return fromQColor(dialog.selectedColor());
}

}  // namespace

std::function<std::optional<TColor>(QWidget*, TColor)>& ColorButton::chooser() {
  static std::function<std::optional<TColor>(QWidget*, TColor)> choose = askForColor;
  return choose;
}

ColorButton::ColorButton(const char* objectName, TColor color, const QString& caption, QWidget* parent)
    : QToolButton(parent), color_(color) {
  setObjectName(objectName);
  setText(caption);
  setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  setIconSize(QSize(32, 16));
  setAutoRaise(false);
  showSwatch();
  connect(this, &QToolButton::clicked, this, &ColorButton::choose);
}

void ColorButton::setColor(TColor color) {
  color_ = color;
  showSwatch();
}

void ColorButton::choose() {
  const auto& ask = chooser();
  const std::optional<TColor> chosen = ask ? ask(this, color_) : askForColor(this, color_);
  if (!chosen) return;
  setColor(*chosen);
  emit afterAccept();
}

void ColorButton::showSwatch() {
  QPixmap swatch(iconSize());
  swatch.fill(toQColor(color_));
  QPainter frame(&swatch);
  frame.setPen(Qt::gray);
  frame.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
  frame.end();
  setIcon(QIcon(swatch));
}
