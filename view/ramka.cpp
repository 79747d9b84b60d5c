/*
 * Implements the measuring frame's geometry: which part is under the pointer, the area to repaint,
 * the drag steps that move the frame or one edge, and the lines, rectangles and labels of its
 * picture. A drag needs Part to hold the result of ramkaHitTest from the last pointer move before
 * ramkaBeginDrag. ramkaDragTo then works from lastX and lastY, which both drag calls update. The
 * figure takes its ticks, marks and labels from ramkaBoundaries.
 */
#include "view/ramka.h"

#include <algorithm>

namespace {

constexpr int32_t kEdgeBand = 2;   // pixels either side of an edge that grab it
constexpr int32_t kDirtyMargin = 20;

// a..b in either order, both ends included: a mirrored frame's edges are
// found as well as a normal one's.
bool within(int32_t v, int32_t a, int32_t b) { return v >= std::min(a, b) && v <= std::max(a, b); }

}  // namespace

RamkaPart ramkaHitTest(const RamkaFrame& f, int32_t x, int32_t y) {
  const int32_t right = f.X + f.Width, bottom = f.Y + f.Height;
  RamkaPart part = RamkaPart::None;
  // The tests run from the header to the thin bands, and each match overwrites the last. With Y
  // 200 and HeaderHeight 20, y 201 is Top and y 210 is Header. At the corner (X, Y) the Left test,
  // coming after Top, wins.
  if (within(x, f.X, right) && within(y, f.Y, f.Y + f.HeaderHeight)) part = RamkaPart::Header;
  if (within(x, f.X, right) && within(y, f.Y - kEdgeBand, f.Y + kEdgeBand)) part = RamkaPart::Top;
  if (within(x, f.X, right) && within(y, bottom - kEdgeBand, bottom + kEdgeBand)) part = RamkaPart::Bottom;
  if (within(x, f.X - kEdgeBand, f.X + kEdgeBand) && within(y, f.Y, bottom)) part = RamkaPart::Left;
  if (within(x, right - kEdgeBand, right + kEdgeBand) && within(y, f.Y, bottom)) part = RamkaPart::Right;
  return part;
}

TRect ramkaDirtyRect(const RamkaFrame& f) {
  const int32_t right = f.X + f.Width, bottom = f.Y + f.Height;
  // min and max put the corners in order, so a mirrored frame with negative Width or Height still
  // gives left < right and top < bottom.
  return {std::min(f.X, right) - kDirtyMargin, std::min(f.Y, bottom) - kDirtyMargin,
          std::max(f.X, right) + kDirtyMargin, std::max(f.Y, bottom) + kDirtyMargin};
}

bool ramkaBeginDrag(RamkaFrame& f, int32_t x, int32_t y) {
  f.lastX = x;
  f.lastY = y;
  // lastX and lastY are set even when no drag starts, so the first ramkaDragTo step measures from
  // the press.
  f.Dragging = f.Part != RamkaPart::None;
  return f.Dragging;
}

void ramkaDragTo(RamkaFrame& f, int32_t x, int32_t y) {
  // Each step moves by the change since the previous step, so the pointer keeps its offset into
  // the grabbed part. Dragging Top 10 pixels down from Y 200, Height 200 gives Y 210, Height 190,
  // and the bottom stays at 400.
  const int32_t dx = x - f.lastX, dy = y - f.lastY;
  switch (f.Part) {
    case RamkaPart::Header:
      f.X += dx;
      f.Y += dy;
      break;
    case RamkaPart::Top:
      f.Y += dy;
      f.Height -= dy;
      break;
    case RamkaPart::Bottom:
      f.Height += dy;
      break;
    case RamkaPart::Left:
      f.X += dx;
      f.Width -= dx;
      break;
    case RamkaPart::Right:
      f.Width += dx;
      break;
    case RamkaPart::None:
      break;
  }
  f.lastX = x;
  f.lastY = y;
}

void ramkaCentreOn(RamkaFrame& f, int32_t baseY) { f.Y = baseY - f.Height / 2; }

std::vector<int32_t> ramkaBoundaries(const RamkaFrame& f) {
  // Width div 4 truncates, so the last boundary can fall up to 3 pixels inside the right edge.
  // Width 302 gives X+75, X+150, X+225 and X+300.
  const int32_t w4 = f.Width / 4;
  return {f.X + w4, f.X + 2 * w4, f.X + 3 * w4, f.X + 4 * w4};
}

RamkaFigure ramkaFigureOf(const RamkaFrame& f, const RamkaColors& c) {
  RamkaFigure fig;
  fig.background = c.background;
  fig.fontSize = f.FontSize;
  const int32_t w4 = f.Width / 4, h2 = f.Height / 2;
  const int32_t right = f.X + f.Width, bottom = f.Y + f.Height;
  const int32_t bodyTop = f.Y + f.HeaderHeight + 1, bodyBottom = bottom - 1;
  const int32_t labelY = f.Y + 2;

  fig.outline = {f.X, f.Y, right, bottom, c.RColor, false, 0};
  for (int32_t x : {f.X + w4, right - 2 * w4, right - w4}) fig.strokes.push_back({x, f.Y, x, bottom, c.RColor, false});
  fig.strokes.push_back({f.X, f.Y + h2, right, f.Y + h2, c.RColor, false});
  fig.header = {f.X, f.Y, right, f.Y + f.HeaderHeight, c.RColor, true, c.RFColor};
  fig.labels.push_back({f.X + 2, labelY, "0°", c.RTextColor});

  auto dotted = [&](int32_t x, TColor color) { fig.marks.push_back({x, bodyTop, x, bodyBottom, color, true}); };
  dotted(f.X + f.AfterMark, c.EXColor);
  const std::vector<int32_t> boundaries = ramkaBoundaries(f);
  // Boundaries 1 to 3 each get a header tick, an After mark in EXColor, a Before mark in
  // InputColor and a label 5 pixels to their left; i = 2 labels 360°.
  for (int i = 1; i <= 3; ++i) {
    const int32_t e = boundaries[size_t(i - 1)];
    fig.marks.push_back({e, f.Y, e, f.Y + f.HeaderHeight, c.EXColor, false});
    dotted(e + f.AfterMark, c.EXColor);
    dotted(e - f.BeforeMark, c.InputColor);
    fig.labels.push_back({e - 5, labelY, std::to_string(i * 180) + "°", c.RTextColor});
  }
  const int32_t end = boundaries[3];
  fig.labels.push_back({end - 20, labelY, "720°", c.RTextColor});
  dotted(end - f.BeforeMark, c.InputColor);
  return fig;
}
