#include "app/ui/statuspanel.h"

#include <QEvent>
#include <QPainter>

#include "acquisition/ranges.h"
#include "recording/cp1251.h"
#include "recording/formatfloat.h"

Tmytpf::Tmytpf(const QFont& font, const QColor& color) {
  QFontMetrics metrics(font);
  for (int code = 1; code < 256; ++code) {
    const char byte = char(code);
    const QString character = QString::fromStdString(cp1251::toUtf8(std::string_view(&byte, 1)));
    QImage glyph(std::max(1, metrics.horizontalAdvance(character)), metrics.height(), QImage::Format_ARGB32);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(0, metrics.ascent(), character);
    glyphs_[size_t(code)] = glyph;
  }
}

int Tmytpf::drawText(QPainter& painter, int x, int y, const std::string& cp1251Text) const {
  for (unsigned char code : cp1251Text) {
    if (code == 0) continue;
    painter.drawImage(x, y, glyphs_[code]);
    x += glyphs_[code].width();
  }
  return x;
}

StatusGlyphPanel::StatusGlyphPanel(QWidget* parent)
    : QWidget(parent), glyphs_(font(), palette().color(QPalette::WindowText)) {
  setObjectName("StatusPanel1");
}

void StatusGlyphPanel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
    glyphs_ = Tmytpf(font(), palette().color(QPalette::WindowText));
    update();
  }
  QWidget::changeEvent(event);
}

void StatusGlyphPanel::setText(const QString& text) {
  text_ = text;
  update();
}

void StatusGlyphPanel::setTag(int tag) {
  tag_ = tag;
  update();
}

std::string StatusGlyphPanel::versionText(uint16_t version, uint16_t build) {
  return formatFloat("0.00", version / 100.0) + "." + std::to_string(build);
}

QSize StatusGlyphPanel::sizeHint() const { return QSize(160, fontMetrics().height() + 6); }

void StatusGlyphPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  const int x = 10;
  painter.drawText(x, 3 + fontMetrics().ascent(), text_);
  if (tag_ != 100) return;
  const std::string version = versionText(RangeTable.version, RangeTable.build);
  glyphs_.drawText(painter, x + fontMetrics().horizontalAdvance(text_) + 5, 3, cp1251::fromUtf8(version));
}
