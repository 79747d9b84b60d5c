#pragma once
#include <cstdint>
#include <string>

#include "recording/channels.h"

// Where a function draws during a pass: the view's off-screen picture. A
// headless pass has none, and functions then only fill the value tables.
class FunctionCanvas {
 public:
  virtual ~FunctionCanvas() = default;
  // Solid pen, copy mode.
  virtual void Polyline(const PolylinePoint* points, int count, TColor color) = 0;
  virtual void dottedLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor color) = 0;
  // y is the text's base line.
  virtual void Text(int32_t x, int32_t y, const std::string& text, TColor color) = 0;
};
