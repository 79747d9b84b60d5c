/*
 * Makes toolbar icons from SVG pictures kept as Qt resources. Each picture is read once per call,
 * its "currentColor" replaced with a palette colour for each of four icon modes, and rendered at
 * five square sizes into one QIcon. Resource registration runs once, before the first read or
 * listing.
 */
#include "common/ui/icons.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

// The resources live in the static library; the linker keeps them only
// when something asks for them by name (outside any namespace, as the
// resource compiler names them).
static void loadIconResources() {
  // A static local's initializer runs once, even with several threads, so the resources are
  // registered a single time.
  static const bool loaded = [] {
    Q_INIT_RESOURCE(icons);
    return true;
  }();
  (void)loaded;
}

namespace {

QByteArray pictureSource(const QString& name) {
  loadIconResources();
  QFile file(":/icons/" + name + ".svg");
  // A missing picture gives an empty array, which toolIcon turns into a null icon.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QPixmap render(const QByteArray& source, const QColor& color, int size) {
  QByteArray coloured = source;
  // A plain text replacement: every "currentColor" in the file becomes "#rrggbb".
  coloured.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
  QSvgRenderer renderer(coloured);
  QPixmap pixmap(size, size);
  // Starts transparent so that only the picture's strokes show.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // The renderer scales the picture to fill the whole pixmap.
  renderer.render(&painter);
  return pixmap;
}

}  // namespace

QIcon toolIcon(const QString& name) { return toolIcon(name, QApplication::palette()); }

QIcon toolIcon(const QString& name, const QPalette& palette) {
  const QByteArray source = pictureSource(name);
  if (source.isEmpty()) return QIcon();
  const std::pair<QIcon::Mode, QColor> modes[] = {
      {QIcon::Normal, palette.color(QPalette::Active, QPalette::ButtonText)},
      {QIcon::Active, palette.color(QPalette::Active, QPalette::ButtonText)},
      {QIcon::Disabled, palette.color(QPalette::Disabled, QPalette::ButtonText)},
      {QIcon::Selected, palette.color(QPalette::Active, QPalette::HighlightedText)},
  };
  QIcon icon;
  for (const auto& [mode, color] : modes)
    for (int size : {16, 20, 24, 32, 48}) icon.addPixmap(render(source, color, size), mode);
  return icon;
}

QStringList toolIconNames() {
  loadIconResources();
  QStringList names;
  // chopped(4) strips ".svg", leaving the name toolIcon takes.
  for (const QString& file : QDir(":/icons").entryList({"*.svg"}, QDir::Files, QDir::Name)) names << file.chopped(4);
  return names;
}
