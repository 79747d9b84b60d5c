// ToscDrawWindow: drawing and hit-testing of time markers and amplitude
// markers (the base markers A and B and the markers of channels).
#include <QPainter>
#include <cmath>

#include "common/ui/qtpaint.h"
#include "view/markers.h"
#include "view/ui/oscdraw.h"

// Each marker's x and on-screen flag were set when the screen moved
// (OscModel::PlaceTimeMarkers).
void ToscDrawWindow::drawTimeMarkers(QPainter& painter) {
  const int32_t top = model.yofs;
  painter.save();
  painter.setFont(arialFont(7));
  for (const auto& m : model.Markers) {
    if (!m->onScreen) continue;
    const int x = m->x;
    painter.setPen(toQColor(m->color));
    painter.drawLine(x, top + 2, x, height() - top);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRect(QPoint(x - 7, top - 5), QPoint(x + 7, top + 9)));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(m->color == 0 ? Qt::white : Qt::black);
    const int textX = m->number < 10 ? x - 3 : x - 5;
    painter.drawText(QPoint(textX, top - 4 + painter.fontMetrics().ascent()), QString::number(m->number));
  }
  painter.restore();
}

// Vertical markers stand at a pixel x over the area top..bottom; markers on a
// channel at a raw level are horizontal lines with their triangle at the
// plot's left edge. The first two of a list carry the letters A and B.
void ToscDrawWindow::drawAmpMarkers(QPainter& painter, const std::vector<TMarkerAInfo*>& markers, int position, int top,
                                    int bottom) {
  painter.save();
  painter.setFont(arialFont(7));
  for (size_t i = 0; i < markers.size(); ++i) {
    const TMarkerAInfo& m = *markers[i];
    if (m.hidden) continue;
    const QColor color = toQColor(m.color);
    painter.setPen(color);
    painter.setBrush(color);
    QPoint letterAt;
    if (m.orientation == 1) {
      const int x = m.position;
      const int y = top + m.hitRect.Top;
      const QPoint triangle[3] = {{x + m.hitRect.Left, y}, {x + m.hitRect.Right, y}, {x, y + 7}};
      painter.drawPolygon(triangle, 3);
      painter.drawLine(x, top, x, bottom);
      letterAt = QPoint(x + m.hitRect.Right + 2, y);
    } else if (position >= 0) {
      const TChannelRecord& ch = *model.Channels[size_t(position)].rec;
      const int y = model.BaseY[size_t(position)] - ch.YLookup[uint8_t(std::clamp(m.position, 0, 255))];
      painter.drawLine(plotLeft(), y, width() - model.xofs, y);
      const QPoint triangle[3] = {{plotLeft() - 7, y - 5}, {plotLeft() - 7, y + 5}, {plotLeft(), y}};
      painter.drawPolygon(triangle, 3);
      letterAt = QPoint(plotLeft() - 18, y - 6);
    } else {
      continue;
    }
    if (i < 2) {
      const QRect box(letterAt, QSize(10, 12));
      painter.fillRect(box, color);
      painter.setPen(m.color == clBlack ? Qt::white : Qt::black);
      painter.drawText(box, Qt::AlignCenter, i == 0 ? "A" : "B");
    }
  }
  painter.restore();
}

// The marker under the pointer that may be dragged: a marker of the selected
// channel or a base marker. anchor receives the marker's point.
TMarkerAInfo* ToscDrawWindow::markerAt(QPoint point, QPoint& anchor) {
  auto inside = [&](const TRect& r, QPoint at) {
    return point.x() >= at.x() + r.Left && point.x() <= at.x() + r.Right && point.y() >= at.y() + r.Top &&
           point.y() <= at.y() + r.Bottom;
  };
  const int selected = model.positionOfId(model.SelectedId);
  if (selected >= 0) {
    const TChannelRecord& ch = *model.Channels[size_t(selected)].rec;
    for (const auto& m : ch.AmpMarkers) {
      if (m->hidden) continue;
      if (m->orientation == 1) {
        const QPoint at(m->position, ch.BandTop);
        if (inside(m->hitRect, at)) {
          anchor = at;
          draggedMarkerChannel_ = selected;
          return m.get();
        }
        continue;
      }
      // The rectangle of a channel marker is mirrored to the left of the
      // plot's left edge, where its triangle is.
      const QPoint at(plotLeft(), model.BaseY[size_t(selected)] - ch.YLookup[uint8_t(std::clamp(m->position, 0, 255))]);
      const TRect mirrored{-m->hitRect.Right, m->hitRect.Top, -m->hitRect.Left, m->hitRect.Bottom};
      if (inside(mirrored, at)) {
        anchor = at;
        draggedMarkerChannel_ = selected;
        return m.get();
      }
    }
  }
  if (!baseMarkersVisible_) return nullptr;
  for (TMarkerAInfo* m : model.baseMarkers) {
    if (m->hidden) continue;
    const QPoint at(m->position, model.yofs);
    if (inside(m->hitRect, at)) {
      anchor = at;
      draggedMarkerChannel_ = -1;
      return m;
    }
  }
  return nullptr;
}

// A time marker whose circle is under the point; or, unless circleOnly, one
// whose line is within a pixel of it.
TMarkerInfo* ToscDrawWindow::timeMarkerAt(QPoint point, bool circleOnly) const {
  for (const auto& m : model.Markers) {
    if (!m->onScreen) continue;
    const int dx = std::abs(point.x() - m->x);
    if (dx <= 7 && point.y() >= model.yofs - 5 && point.y() <= model.yofs + 9) return m.get();
    if (!circleOnly && dx <= 1) return m.get();
  }
  return nullptr;
}
