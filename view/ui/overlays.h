// Overlay objects: graphic objects lying over a view's traces that see the
// view's pointer and key messages before the view does, and can be moved
// and resized without a new drawing pass.
//
// A view owns its objects (OverlayObjects, the view's Overlays): an object
// joins the list of the view it is created on and lives until the view goes
// or it is removed. For every message the view offers it to the objects in
// creation order and stops at the first that takes it; taken, the view does
// nothing else with it. Painting draws the objects over the trace image:
// those with InFront 0 with the traces' decorations (under the selection
// frame and the pointer's figures), those with InFront 1 over everything.
//
// The trace image itself is never drawn over, so nothing has to be restored
// under an object that moved: the view is painted again.
#pragma once
#include <QPoint>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "view/ramka.h"

class QEvent;
class QKeyEvent;
class QMouseEvent;
class QPainter;
class ToscDrawWindow;

class TOSCDrawObject {
 public:
  // Joins the view's list; the view frees the object.
  explicit TOSCDrawObject(ToscDrawWindow& view);
  virtual ~TOSCDrawObject() = default;
  TOSCDrawObject(const TOSCDrawObject&) = delete;
  TOSCDrawObject& operator=(const TOSCDrawObject&) = delete;

  uint8_t InFront = 1;  // 1: over everything; 0: with the decorations of the traces
  TRect DirtyRect{};    // what the object covered before its last change
  ToscDrawWindow& View;
  uint8_t Dirty = 0;  // moved since it was created

  // The messages, each true when the object took it. The base takes none.
  virtual bool DblClick(const QMouseEvent&) { return false; }
  virtual bool leftDown(const QMouseEvent&) { return false; }
  virtual bool rightDown(const QMouseEvent&) { return false; }
  virtual bool MouseMove(const QMouseEvent&) { return false; }
  virtual bool leftUp(const QMouseEvent&) { return false; }
  virtual bool KeyDown(const QKeyEvent&) { return false; }
  virtual bool rightUp(const QMouseEvent&) { return false; }
  // Draws what the object holds; changes nothing.
  virtual void Draw(QPainter&) const {}

 protected:
  // The object changed: it and the view are marked, and the view is
  // painted again after the message.
  void markDirty();
};

class OverlayObjects {
 public:
  explicit OverlayObjects(ToscDrawWindow& view) : view_(view) {}
  ~OverlayObjects();
  OverlayObjects(const OverlayObjects&) = delete;
  OverlayObjects& operator=(const OverlayObjects&) = delete;

  // Offers a pointer or key message to the objects in list order; true when
  // one took it. Whatever the answer, a change is painted afterwards.
  bool offer(QEvent* event);
  // Draws the objects of one layer in list order.
  void Draw(QPainter& painter, bool inFront) const;

  const std::vector<std::unique_ptr<TOSCDrawObject>>& list() const { return objects_; }
  // Takes a new object (its constructor calls this).
  void adopt(TOSCDrawObject* object);
  // Frees an object of the list; the view is painted again.
  void remove(const TOSCDrawObject* object);
  // Set by an object that changed; cleared once the view was told to paint.
  bool changed = false;

 private:
  bool offerTo(TOSCDrawObject& object, QEvent* event) const;
  void refresh();

  ToscDrawWindow& view_;
  std::vector<std::unique_ptr<TOSCDrawObject>> objects_;
};

// The measuring frame: a 720° engine cycle over the recorder's traces. The
// header band drags it, an edge resizes it, a double click on the header
// centres it on the selected channel's base line, a right click on the
// header asks for the frame's menu.
class TVRamka : public TOSCDrawObject {
 public:
  explicit TVRamka(ToscDrawWindow& view);

  RamkaFrame Frame;    // X, Y, Width, Height, the marks, HeaderHeight, Part, Dragging
  RamkaColors colors;  // the settings' colours; the background is the view's
  // Two colours of the frame's own; stored, the settings' colours are drawn.
  TColor frameColor1 = clWhite, frameColor2 = clWhite;

  // A right press on the header: the frame's menu at a screen point.
  std::function<void(TVRamka& frame, const QPoint& globalPosition)> onHeaderMenu;

  bool DblClick(const QMouseEvent& event) override;
  bool leftDown(const QMouseEvent& event) override;
  bool rightDown(const QMouseEvent& event) override;
  bool MouseMove(const QMouseEvent& event) override;
  bool leftUp(const QMouseEvent& event) override;
  void Draw(QPainter& painter) const override;

  // Centres the frame on the selected channel's base line; false (nothing
  // moved) when no channel is selected.
  bool centreOnSelectedChannel();

 private:
  void hitTest(const QPoint& point);
  void showCursor() const;
};
