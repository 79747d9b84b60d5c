// Small bridges between the program's colour and font names and Qt's.
#pragma once
#include <QColor>
#include <QFont>

#include "recording/channels.h"

// TColor is 0x00BBGGRR.
inline QColor toQColor(TColor c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// "Arial" at a point size; fontconfig gives its metric twin (Liberation Sans).
inline QFont arialFont(int points) {
  QFont font("Arial");
  font.setPointSize(points);
  return font;
}

inline TColor fromQColor(const QColor& c) {
  return TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16);
}
