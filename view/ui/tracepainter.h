// Drawing a trace's polyline straight into the trace picture.
//
// A zoomed-out screen is a zigzag of full-height strokes, two per column
// (a column's extremes, then the jump to the next column's): over a
// million pixels per picture. Qt's pen draws those a pixel at a time
// through a blending call and took most of such a pass. Here each column's
// pixels are gathered into one run first, and the runs are written row by
// row, several pixels per instruction.
#pragma once
#include <QImage>
#include <QRect>

#include "recording/channels.h"

// Draws the polyline through points[0..count-1] one pixel wide in an
// opaque colour, within clip (inclusive edges, as QRect's). Every segment
// includes both its ends, and a segment gives the same pixels whichever
// way round it runs. The picture is 32-bit RGB (the view's trace picture).
void drawTracePolyline(QImage& image, const QRect& clip, const PolylinePoint* points, int count, TColor color);
