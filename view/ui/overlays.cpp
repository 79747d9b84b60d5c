/*
 * Keeps a view's overlay objects, hands them its pointer and key messages, and paints them; it
 * also holds the measuring frame's handling of those messages. The view calls offer for each
 * message: the objects are tried in the order they joined, the first to take it ends the round,
 * and then refresh repaints the view if any object called markDirty during the round. The view
 * calls Draw once per layer. TVRamka turns messages into calls on its Frame: a hit test records
 * the part under the pointer in Frame.Part, the drag functions move or resize it, and Draw paints
 * a figure built from Frame and the colours.
 */
#include "view/ui/overlays.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "common/ui/qtpaint.h"
#include "view/ui/oscdraw.h"

// --- TOSCDrawObject ---

TOSCDrawObject::TOSCDrawObject(ToscDrawWindow& view) : View(view) { view.Overlays.adopt(this); }

// The repaint itself comes from refresh, which only offer calls, so a change made outside a
// message round shows at the next offered message or the next paint.
void TOSCDrawObject::markDirty() {
  Dirty = 1;
  View.Overlays.changed = true;
}

// --- The view's list ---

OverlayObjects::~OverlayObjects() = default;

// The list owns the object from here on; objects adopted later are offered each message after the
// earlier ones.
void OverlayObjects::adopt(TOSCDrawObject* object) { objects_.emplace_back(object); }

void OverlayObjects::remove(const TOSCDrawObject* object) {
  std::erase_if(objects_, [object](const auto& o) { return o.get() == object; });
  view_.update();
}

bool OverlayObjects::offer(QEvent* event) {
  bool taken = false;
  // The loop stops at the first taker, so an object later in the list never sees a message an
  // earlier one took.
  for (const auto& object : objects_)
    if (offerTo(*object, event)) {
      taken = true;
      break;
    }
  // Runs whether or not an object took the message, because an object can change without taking
  // it.
  refresh();
  return taken;
}

bool OverlayObjects::offerTo(TOSCDrawObject& object, QEvent* event) const {
  // Only a left double click, left or right presses and releases, moves and key presses reach an
  // object; a middle button or any other event type is never taken here and goes on to the view.
  switch (event->type()) {
    case QEvent::MouseButtonDblClick: {
      const auto& mouse = *static_cast<QMouseEvent*>(event);
      return mouse.button() == Qt::LeftButton && object.DblClick(mouse);
    }
    case QEvent::MouseButtonPress: {
      const auto& mouse = *static_cast<QMouseEvent*>(event);
      if (mouse.button() == Qt::LeftButton) return object.leftDown(mouse);
      if (mouse.button() == Qt::RightButton) return object.rightDown(mouse);
      return false;
    }
    case QEvent::MouseMove:
      return object.MouseMove(*static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease: {
      const auto& mouse = *static_cast<QMouseEvent*>(event);
      if (mouse.button() == Qt::LeftButton) return object.leftUp(mouse);
      if (mouse.button() == Qt::RightButton) return object.rightUp(mouse);
      return false;
    }
    case QEvent::KeyPress:
      return object.KeyDown(*static_cast<QKeyEvent*>(event));
    default:
      return false;
  }
}

// An object that changed is painted anew with the view; the trace image
// under it was never drawn over.
void OverlayObjects::refresh() {
  // A round in which no object called markDirty asks for no repaint.
  if (!changed) return;
  view_.update();
  changed = false;
}

void OverlayObjects::Draw(QPainter& painter, bool inFront) const {
  for (const auto& object : objects_)
    if ((object->InFront != 0) == inFront) {
      painter.save();
      object->Draw(painter);
      painter.restore();
    }
}

// --- The measuring frame ---

namespace {

// A line without its end point, as the frame's lines are measured.
void drawLineTo(QPainter& painter, int x1, int y1, int x2, int y2) {
  // The line stops one pixel short of its end point; for example (0,0) to (5,0) draws x 0 to 4,
  // and a line of zero length draws nothing.
  const int dx = (x2 > x1) - (x2 < x1), dy = (y2 > y1) - (y2 < y1);
  if (dx == 0 && dy == 0) return;
  painter.drawLine(x1, y1, x2 - dx, y2 - dy);
}

// The pixels from one corner up to (not including) the far edges.
QRect pixelsBetween(const RamkaRect& r) {
  // Corners may come in either order; for example left 10 and right 4 give x 4 with width 6,
  // covering 4 to 9.
  const int left = std::min(r.left, r.right), right = std::max(r.left, r.right);
  const int top = std::min(r.top, r.bottom), bottom = std::max(r.top, r.bottom);
  return QRect(left, top, right - left, bottom - top);
}

void paintRect(QPainter& painter, const RamkaRect& r) {
  const QRect pixels = pixelsBetween(r);
  if (pixels.isEmpty()) return;
  if (r.filled) painter.fillRect(pixels, toQColor(r.fill));
  painter.setPen(toQColor(r.pen));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(pixels.adjusted(0, 0, -1, -1));  // a stroked rectangle is one pixel larger
}

void paintLines(QPainter& painter, const std::vector<RamkaLine>& lines, TColor background) {
  for (const RamkaLine& line : lines) {
    painter.setPen(QPen(toQColor(line.color), 1, line.dotted ? Qt::DotLine : Qt::SolidLine));
    // Dotted lines paint their gaps in the background colour, so what lies underneath never shows
    // through them.
    painter.setBackgroundMode(line.dotted ? Qt::OpaqueMode : Qt::TransparentMode);
    painter.setBackground(toQColor(background));
    drawLineTo(painter, line.x1, line.y1, line.x2, line.y2);
  }
  painter.setBackgroundMode(Qt::TransparentMode);
}

void paintRamkaFigure(QPainter& painter, const RamkaFigure& figure) {
  // The header is painted after the strokes and the marks after the header, so the header covers
  // strokes but not marks, and the labels go on top of all.
  paintRect(painter, figure.outline);
  paintLines(painter, figure.strokes, figure.background);
  paintRect(painter, figure.header);
  paintLines(painter, figure.marks, figure.background);
  const QFont font = arialFont(figure.fontSize);
  painter.setFont(font);
  for (const RamkaText& label : figure.labels) {
    painter.setPen(toQColor(label.color));
    // The label's y is the top of its text; the ascent turns it into the baseline that drawText
    // expects.
    painter.drawText(QPoint(label.x, label.y + QFontMetrics(font).ascent()), QString::fromStdString(label.text));
  }
}

}  // namespace

TVRamka::TVRamka(ToscDrawWindow& view) : TOSCDrawObject(view) { InFront = 0; }

// The part found is stored in Frame.Part, which the later handlers and showCursor read.
void TVRamka::hitTest(const QPoint& point) { Frame.Part = ramkaHitTest(Frame, point.x(), point.y()); }

void TVRamka::showCursor() const {
  switch (Frame.Part) {
    case RamkaPart::None:
      break;  // the view's own cursor
    case RamkaPart::Header:
      View.setCursor(Qt::PointingHandCursor);
      break;
    case RamkaPart::Top:
    case RamkaPart::Bottom:
      View.setCursor(Qt::SplitVCursor);
      break;
    case RamkaPart::Left:
    case RamkaPart::Right:
      View.setCursor(Qt::SplitHCursor);
      break;
  }
}

bool TVRamka::centreOnSelectedChannel() {
  const int position = View.model.positionOfId(View.model.SelectedId);
  if (position < 0 || size_t(position) >= View.model.BaseY.size()) return false;
  // The area the frame covered is recorded before it moves.
  DirtyRect = ramkaDirtyRect(Frame);
  ramkaCentreOn(Frame, View.model.BaseY[size_t(position)]);
  markDirty();
  return true;
}

// A double click on the header is the frame's even without a channel to
// centre on: the view would open the channel options instead.
bool TVRamka::DblClick(const QMouseEvent& event) {
  // A double click anywhere other than the header is left to the next object or the view.
  hitTest(event.position().toPoint());
  if (Frame.Part != RamkaPart::Header) return false;
  centreOnSelectedChannel();
  return true;
}

bool TVRamka::leftDown(const QMouseEvent& event) {
  const QPoint p = event.position().toPoint();
  // Whether a left press is taken depends only on whether ramkaBeginDrag starts a drag.
  return ramkaBeginDrag(Frame, p.x(), p.y());
}

bool TVRamka::rightDown(const QMouseEvent& event) {
  hitTest(event.position().toPoint());
  if (Frame.Part != RamkaPart::Header) return false;
  if (onHeaderMenu) onHeaderMenu(*this, event.globalPosition().toPoint());
  return true;
}

bool TVRamka::MouseMove(const QMouseEvent& event) {
  const QPoint p = event.position().toPoint();
  // When not dragging, a move over any part of the frame is taken, so the view does not react to
  // it, but the cursor is set only while no button is held.
  if (!Frame.Dragging) {
    hitTest(p);
    if (event.buttons() == Qt::NoButton) showCursor();
    return Frame.Part != RamkaPart::None;
  }
  // During a drag each move records the old area, moves the frame and marks it changed, so the
  // round's refresh repaints the view.
  DirtyRect = ramkaDirtyRect(Frame);
  ramkaDragTo(Frame, p.x(), p.y());
  markDirty();
  return true;
}

bool TVRamka::leftUp(const QMouseEvent&) {
  // A release with no drag in progress goes on to the view.
  if (!Frame.Dragging) return false;
  Frame.Dragging = false;
  return true;
}

void TVRamka::Draw(QPainter& painter) const {
  RamkaColors drawn = colors;
  // Only the background is replaced by the view's, so the dotted gaps match what lies under the
  // frame.
  drawn.background = View.backgroundColor;
  paintRamkaFigure(painter, ramkaFigureOf(Frame, drawn));
}
