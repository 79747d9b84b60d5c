// Panel 1 of the main window's status bar, drawn by the program: its text,
// and while the status bar's tag is 100 the instrument's version after it,
// drawn from a glyph cache made once from the status bar's font.
#pragma once
#include <QImage>
#include <QWidget>
#include <array>

// One small picture per character code 1..255 (CP1251), the character drawn
// in `color` on a transparent ground.
class Tmytpf {
 public:
  Tmytpf(const QFont& font, const QColor& color);
  // Draws the text (codes taken from its CP1251 bytes) at (x, y); returns the
  // x after it.
  int drawText(QPainter& painter, int x, int y, const std::string& cp1251Text) const;
  const QImage& glyph(uint8_t code) const { return glyphs_[code]; }

 private:
  std::array<QImage, 256> glyphs_;
};

class StatusGlyphPanel : public QWidget {
  Q_OBJECT
 public:
  explicit StatusGlyphPanel(QWidget* parent = nullptr);
  void setText(const QString& text);
  QString text() const { return text_; }
  // The status bar's tag: 100 shows the device version.
  void setTag(int tag);
  // "0.00" of version / 100, a "." glyph, then the build.
  static std::string versionText(uint16_t version, uint16_t build);

 protected:
  void paintEvent(QPaintEvent*) override;
  // The glyphs follow the bar's text colour and font, so that they read on
  // a dark bar as on a light one.
  void changeEvent(QEvent* event) override;
  QSize sizeHint() const override;

 private:
  QString text_;
  int tag_ = 0;
  Tmytpf glyphs_;
};
