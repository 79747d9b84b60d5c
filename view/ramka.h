// The measuring frame without a window: a 720° engine cycle (four strokes
// of 180°) laid over the recorder's traces. Where it lies, which of its
// parts is under the pointer, how a drag moves or resizes it, and what its
// picture is made of. The widget side (view/ui/overlays.h) turns pointer
// messages into these calls and paints the figure; the tests call them
// directly.
//
//      X          X+w4       X+2w4      X+3w4      X+W
//   Y  +----------+----------+----------+----------+   <- header band,
//      |0°     180°|     360°|     540°|     720°|      HeaderHeight high
//      +-:-----:--+-:-----:--+-:-----:--+-:-----:-+
//      | :     :  | :     :  | :     :  | :     : |    dotted marks: After
//      |-:-----:--+-:-----:--+-:-----:--+-:-----:-|    a boundary (EXColor)
//      | :     :  | :     :  | :     :  | :     : |    and Before the next
//  Y+H +----------+----------+----------+----------+    (InputColor)
//
// Width or Height may become negative (an edge dragged past the opposite
// one): the frame is then drawn mirrored, and the pointer still finds its
// edges, so it can be dragged back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "recording/channels.h"

// The part of a frame under the pointer.
enum class RamkaPart : uint8_t { None = 0, Header = 1, Top = 2, Bottom = 3, Left = 4, Right = 5 };

// The frame's colours, from the settings; the background is the view's,
// shown between the dots of the marks.
struct RamkaColors {
  TColor RColor = clWhite;      // outline and the stroke lines
  TColor RFColor = 0x800000;    // header fill (navy)
  TColor RTextColor = clWhite;  // the angle labels
  TColor EXColor = clRed;       // marks after a boundary, the header ticks
  TColor InputColor = clLime;   // marks before a boundary
  TColor background = clBlack;
};

struct RamkaFrame {
  // In view pixels.
  int32_t X = 200, Y = 200;
  int32_t Width = 300, Height = 200;
  int32_t AfterMark = 15, BeforeMark = 15;  // distances of the marks from each boundary
  int32_t HeaderHeight = 20;
  int32_t FontSize = 7;  // points of the angle labels
  // Pointer state.
  RamkaPart Part = RamkaPart::None;  // under the pointer at the last test
  bool Dragging = false;
  int32_t lastX = 0, lastY = 0;  // pointer at the last drag step
};

// The part under (x, y): the header band, then the ±2-pixel bands of the
// top, bottom, left and right edges, each later test winning (so the top
// line inside the header is the top edge). Every band includes its borders.
RamkaPart ramkaHitTest(const RamkaFrame& frame, int32_t x, int32_t y);

// The area a moving frame covered before a drag step: its rectangle
// widened by 20 pixels on every side.
TRect ramkaDirtyRect(const RamkaFrame& frame);

// A left press at (x, y): a drag of the part found at the last pointer move
// starts when there is one. True when it started.
bool ramkaBeginDrag(RamkaFrame& frame, int32_t x, int32_t y);
// The pointer moved to (x, y) during a drag: the header moves the frame,
// an edge moves that edge (the opposite one stays).
void ramkaDragTo(RamkaFrame& frame, int32_t x, int32_t y);
// Centres the frame vertically on a base line.
void ramkaCentreOn(RamkaFrame& frame, int32_t baseY);

// The stroke boundaries X + i x (Width div 4), i = 1..4.
std::vector<int32_t> ramkaBoundaries(const RamkaFrame& frame);

// What a frame's picture is made of, in drawing order.
struct RamkaLine {
  int32_t x1, y1, x2, y2;  // the end point is not drawn
  TColor color;
  bool dotted;             // dots with the background behind them
};
struct RamkaRect {
  int32_t left, top, right, bottom;  // two corners; the far edges are not drawn
  TColor pen;
  bool filled;
  TColor fill;
};
struct RamkaText {
  int32_t x, y;  // top left of the text
  std::string text;
  TColor color;
};
struct RamkaFigure {
  RamkaRect outline;
  std::vector<RamkaLine> strokes;  // the stroke boundaries and the middle line, under the header
  RamkaRect header;
  std::vector<RamkaLine> marks;    // the header ticks and the dotted marks
  std::vector<RamkaText> labels;   // 0°, 180°, 360°, 540°, 720°
  TColor background = clBlack;
  int32_t fontSize = 7;
};
RamkaFigure ramkaFigureOf(const RamkaFrame& frame, const RamkaColors& colors);
