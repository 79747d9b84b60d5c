// ToscDrawWindow: the pointer. Hand move, channel edge and axis drags, the
// zoom rectangle, meter mode, marker dragging, the readout at the pointer,
// double click, wheel and keys. What is drawn while the pointer works (the
// rubber rectangle, the meter figure) is drawn over the composed picture at
// every paint, so nothing has to be erased by drawing it twice.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

#include "common/ui/qtpaint.h"
#include "view/markers.h"
#include "view/meter.h"
#include "view/ui/oscdraw.h"

namespace {

// Key state as the zoom event reports it: 1 left button, 2 right button,
// 4 Shift, 8 Ctrl, 16 middle button.
int keyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers keys) {
  // Each input sets its own bit, so any combination gives a distinct value; for example left
  // button with Ctrl gives 1 | 8 = 9.
  int state = 0;
  if (buttons & Qt::LeftButton) state |= 1;
  if (buttons & Qt::RightButton) state |= 2;
  if (keys & Qt::ShiftModifier) state |= 4;
  if (keys & Qt::ControlModifier) state |= 8;
  if (buttons & Qt::MiddleButton) state |= 16;
  return state;
}

}  // namespace

// --- Modes ---

void ToscDrawWindow::setZoomMode(bool on) {
  zoomMode_ = on;
  // Zoom and marker adding switch each other off; turning zoom off also drops a rectangle in
  // progress, so the next paint shows none.
  if (on) addMarkerMode_ = false;
  if (!on) zoomState_ = 0;
  setCursor(on ? Qt::CrossCursor : Qt::ArrowCursor);
  update();
}

void ToscDrawWindow::setAddMarkerMode(bool on) {
  addMarkerMode_ = on;
  // Leaves the meter state as it is.
  if (on) zoomMode_ = false, zoomState_ = 0;
  setCursor(on ? Qt::CrossCursor : Qt::ArrowCursor);
  update();
}

void ToscDrawWindow::setMetermode(bool on) {
  // Off replaces MeterMeasuring as well, which drops a measurement in progress; on only arms the
  // meter, and the next left press starts measuring.
  meterState_ = on ? MeterArmed : MeterOff;
  if (on) zoomMode_ = false, zoomState_ = 0;
  setCursor(on ? Qt::CrossCursor : Qt::ArrowCursor);
  update();
}

// --- Helpers ---

void ToscDrawWindow::updateCursor(QPoint point) {
  QPoint anchor;
  // A marker under the pointer outranks a channel edge, which outranks the mode cursor.
  TMarkerAInfo* marker = markerAt(point, anchor);
  if (marker) {
    setCursor(Qt::PointingHandCursor);
    return;
  }
  // While panning, the edge test is skipped, so the cursor does not flip to a split cursor as the
  // pointer crosses band edges.
  if (!handMoving_)
    for (const auto& line : model.Channels)
      if (model.isLaidOut(*line.rec) && std::abs(point.y() - line.rec->BandBottom) <= 1) {
        setCursor(Qt::SplitVCursor);
        return;
      }
  setCursor(zoomMode_ || addMarkerMode_ || meterState_ != MeterOff ? Qt::CrossCursor
            : handMoving_                                          ? Qt::PointingHandCursor
                                                                   : Qt::ArrowCursor);
}

// --- Left button ---

void ToscDrawWindow::mousePressEvent(QMouseEvent* event) {
  // Focus on a click lets the period key reach keyPressEvent afterwards.
  setFocus();
  if (Overlays.offer(event)) return;
  const QPoint point = event->position().toPoint();
  if (event->button() == Qt::LeftButton) {
    leftPress(event);
  } else if (event->button() == Qt::RightButton) {
    // A right press selects the channel under the pointer; the readout it starts lasts until the
    // right button is released.
    const int id = hitChannel(point.y());
    if (id >= 0 && id != model.SelectedId) selectChannel(id);
    if (TrackMVoltage && point.x() > model.InfoPanelWidth) {
      readoutActive_ = true;
      moveReadout(point.x());
    }
  }
}

void ToscDrawWindow::leftPress(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  // An edge counts when the pointer is within 1 pixel of a laid-out band's bottom; the first such
  // channel in the list wins.
  edgeDrag_ = axisDrag_ = -1;
  for (size_t i = 0; i < model.Channels.size(); ++i) {
    const TChannelRecord& ch = *model.Channels[i].rec;
    if (model.isLaidOut(ch) && std::abs(point.y() - ch.BandBottom) <= 1) {
      edgeDrag_ = int(i);
      break;
    }
  }
  const int selected = model.positionOfId(model.SelectedId);
  if (showHorAxis_ && selected >= 0) {
    // The axis line is the channel's zero line.
    const TChannelRecord& ch = *model.Channels[size_t(selected)].rec;
    if (ch.MinValue < 0 && ch.MaxValue > 0) {
      // The raw level of value 0, scaled to 0..255. For example Max 100 and Min -156 give
      // round(100 * 255 / 256) = 100, and the axis lies at BaseY minus YLookup[100]. Only a range
      // that holds 0 has an axis line.
      const int raw0 = int(std::nearbyint(double(ch.MaxValue) * 255 / (double(ch.MaxValue) - ch.MinValue)));
      const int axisY = model.BaseY[size_t(selected)] - ch.YLookup[uint8_t(std::clamp(raw0, 0, 255))];
      if (std::abs(point.y() - axisY) <= 1) axisDrag_ = selected;
    }
  }
  // The edge and axis drags found above stay armed; nothing else starts without a file or live
  // data shown, or without channels.
  if ((!model.showingFile() && !model.showingLive()) || model.Channels.empty()) return;
  const int id = hitChannel(point.y());
  if (id >= 0 && id != model.SelectedId) selectChannel(id);

  QPoint anchor;
  if ((draggedMarker_ = markerAt(point, anchor))) {
    // The offset keeps the marker from jumping to the pointer's position when the drag starts.
    grabOffset_ = point - anchor;
    return;
  }
  // A press on an edge starts no zoom, measurement or pan.
  if (edgeDrag_ >= 0) return;
  // zoomState_ 1 means pressed, 2 means dragged; only 2 is drawn and zoomed on release. A press
  // left of the plot falls through to the meter or the pan.
  if (zoomMode_ && point.x() > plotLeft()) {
    zoomFirst_ = zoomSecond_ = point;
    zoomState_ = 1;
  } else if (meterState_ != MeterOff) {
    meterState_ = MeterMeasuring;
    meterStart_ = meterPoint_ = point;
    meterReading_ = {};
  } else {
    // The pan also carries the axis drag: mouseMoveEvent drags the axis only while handMoving_ is
    // set.
    handMoving_ = true;
    pressPoint_ = point;
    setCursor(Qt::PointingHandCursor);
  }
}

void ToscDrawWindow::mouseMoveEvent(QMouseEvent* event) {
  // Ignores a move that arrives while an earlier move is still being handled.
  if (inMove_) return;
  inMove_ = true;
  const QPoint point = event->position().toPoint();
  lastPoint_ = point;
  const bool leftHeld = event->buttons() & Qt::LeftButton;
  if (!Overlays.offer(event)) {
    updateCursor(point);
    // Only one drag acts per move: marker first, then axis, then edge, then zoom, pan or meter.
    if (draggedMarker_ && leftHeld) {
      dragMarker(point);
    } else if (handMoving_ && axisDrag_ >= 0 && showHorAxis_ && leftHeld) {
      dragAxis(point.y());
    } else if (edgeDrag_ >= 0 && leftHeld) {
      dragEdge(point.y(), event->modifiers());
    } else {
      if (TrackMVoltage && readoutActive_ && point.x() > model.InfoPanelWidth) moveReadout(point.x());
      if (zoomState_ != 0 && leftHeld) {
        zoomSecond_ = point;
        zoomState_ = 2;
        update();
      } else if (handMoving_ && leftHeld) {
        handMoveTo(point, event->modifiers());
      } else if (meterState_ == MeterMeasuring && leftHeld) {
        measureAt(point);
      }
      // Told on every move that no drag took, with whatever marker timeMarkerAt finds under the
      // pointer.
      if (onmouseonmarker) onmouseonmarker(timeMarkerAt(point, false));
    }
  }
  inMove_ = false;
}

void ToscDrawWindow::dragMarker(QPoint point) {
  TMarkerAInfo& m = *draggedMarker_;
  if (m.orientation == 1) {
    // Orientation 1 moves in x and stays right of the info panel; any other orientation moves in
    // level within its channel's band. The callback fires even when the position was refused.
    if (point.x() > model.InfoPanelWidth) m.position = point.x() - grabOffset_.x();
    onVmarkerMoved();
  } else if (draggedMarkerChannel_ >= 0) {
    const TChannelRecord& ch = *model.Channels[size_t(draggedMarkerChannel_)].rec;
    const int y = point.y() - grabOffset_.y();
    if (y >= ch.BandTop && y <= ch.BandBottom) m.position = model.rawLevelAt(draggedMarkerChannel_, y);
    onHmarkerMoved();
  }
  update();
}

// The value range slides with the pointer: the raw level under it becomes
// the level of value 0.
void ToscDrawWindow::dragAxis(int y) {
  TChannelRecord& ch = *model.Channels[size_t(axisDrag_)].rec;
  const int level = model.rawLevelAt(axisDrag_, y);
  // The span is kept. For example Max 100 and Min -156 (span 256) with level 64 under the pointer
  // give Max round(256 * 64 / 255) = 64 and Min -192.
  const int64_t d = int64_t(ch.MaxValue) - ch.MinValue;
  ch.MaxValue = int32_t(std::nearbyint(double(d) * level / 255));
  ch.MinValue = int32_t(ch.MaxValue - d);
  onUpdateAxis();
  model.redraw();
}

void ToscDrawWindow::dragEdge(int y, Qt::KeyboardModifiers keys) {
  TChannelRecord& ch = *model.Channels[size_t(edgeDrag_)].rec;
  const int edge = ch.BandBottom;
  // Band and trace grow by the pointer's distance past the edge; for example BandBottom 200,
  // BandHeight 80 and y 210 give a band of 90 and a trace 10 taller. A band not above minchheight
  // leaves everything unchanged.
  const int band = y + ch.BandHeight - edge;
  if (band <= model.minchheight) return;
  ch.BandHeight = band;
  const int trace = y + ch.TraceHeight - edge;
  model.setTraceHeight(ch.Id, trace);
  // With Shift or in overlay mode every channel's band and trace both take the new trace height.
  if ((keys & Qt::ShiftModifier) || model.OverlayMode)
    for (auto& line : model.Channels) {
      line.rec->BandHeight = trace;
      model.setTraceHeight(line.rec->Id, trace);
    }
  model.computeBaseY();
  spanChanged_ = true;
  if (onnchheight) onnchheight();
  model.redraw();
}

void ToscDrawWindow::handMoveTo(QPoint point, Qt::KeyboardModifiers keys) {
  const int selected = model.positionOfId(model.SelectedId);
  const bool ctrl = keys & Qt::ControlModifier, shift = keys & Qt::ShiftModifier;
  // Ctrl+Shift scales the trace by twice the pointer's travel, and moving up enlarges it; for
  // example a step from y 300 to 290 adds 20.
  if (ctrl && shift) {
    if (selected < 0) return;
    TChannelRecord& ch = *model.Channels[size_t(selected)].rec;
    model.setTraceHeight(ch.Id, ch.TraceHeight + 2 * (pressPoint_.y() - point.y()));
    pressPoint_.setY(point.y());  // each step adds what the pointer moved since the last
    model.redraw();
    return;
  }
  // With Ctrl, or during an axis drag, the selected channel's base line follows the pointer
  // instead of panning.
  if (ctrl || axisDrag_ >= 0) {
    if (selected < 0) return;
    model.OffsetB[size_t(selected)] += point.y() - pressPoint_.y();
    pressPoint_.setY(point.y());
    model.computeBaseY();
    model.redraw();
    return;
  }
  const int64_t pressFrame = pass.frameAtColumn(pressPoint_.x());
  const int64_t pointerFrame = pass.frameAtColumn(point.x());
  if (pressFrame < 0 || pointerFrame < 0) return;
  // Dragging left moves forward in time; for example a press over frame 1000 with the pointer now
  // over frame 900 gives dx 100. A column with no frame ends the step.
  const int64_t dx = pressFrame - pointerFrame;
  if (onMoveDXCapture) onMoveDXCapture(dx);
  // The press point is kept when refused, so the pointer's travel keeps adding up until a step
  // fits.
  if (position_ + dx < 0) return;
  pressPoint_ = point;
  // At the scroll maximum a forward step is dropped but the press point still follows the pointer.
  if (dx == 0 || (dx > 0 && position_ >= scrollMaximum())) return;
  setPosition(position_ + dx);
  onhandmove();
}

void ToscDrawWindow::mouseReleaseEvent(QMouseEvent* event) {
  const bool taken = Overlays.offer(event);
  if (event->button() == Qt::LeftButton) {
    // Every left release ends an axis drag, even one an overlay took.
    axisDrag_ = -1;
    if (!taken) leftRelease(event);
  } else if (event->button() == Qt::RightButton && !taken) {
    // Ending the readout redraws so it disappears; onmouseup sees each right release no overlay
    // took.
    if (readoutActive_) {
      readoutActive_ = false;
      model.redraw();
    }
    if (onmouseup) onmouseup(event);
  }
}

void ToscDrawWindow::leftRelease(QMouseEvent* event) {
  edgeDrag_ = -1;
  draggedMarker_ = nullptr;
  if (handMoving_) {
    handMoving_ = false;
    updateCursor(event->position().toPoint());
  }
  if (meterState_ == MeterMeasuring) finishMeter(event->position().toPoint(), event->modifiers());
  // The released button is no longer in buttons(), so it is added for keyState; a rectangle only
  // pressed, never dragged, zooms nothing.
  if (zoomState_ == 2) finishZoom(event->buttons() | Qt::LeftButton, event->modifiers());
  zoomState_ = 0;
  update();
}

// The meter's reading at the pointer: the figure follows it and the level
// under it goes to metercallback. Above yofs the figure goes away.
void ToscDrawWindow::measureAt(QPoint point) {
  meterPoint_ = point;
  const bool inside = point.y() >= model.yofs;
  setCursor(inside ? Qt::CrossCursor : Qt::ArrowCursor);
  meterReading_ = inside ? readMeter(model, pass, meterStart_.x(), point.x(), point.y()) : MeterReading{};
  // A copy: the callback may replace itself (a level picked ends the picking).
  if (const auto callback = metercallback; meterReading_.channel >= 0 && callback)
    callback(1, meterReading_.channel, meterReading_.level, meterReading_.value);
  update();
}

// The release reads the meter where the pointer is: a release without a
// drag has no earlier reading, and the channels may have changed since.
void ToscDrawWindow::finishMeter(QPoint point, Qt::KeyboardModifiers keys) {
  meterState_ = MeterArmed;
  const MeterReading reading = readMeter(model, pass, meterStart_.x(), point.x(), point.y());
  meterReading_ = {};
  // The release is always reported, with code 0, even when no channel was hit.
  if (const auto callback = metercallback) callback(0, reading.channel, reading.level, 0);
  TChannelRecord* ch = model.channelAt(reading.channel);
  // With Ctrl, the level picked becomes the channel's pulse measuring level and the pulse readouts
  // are measured again.
  if ((keys & Qt::ControlModifier) && ch) {
    ch->PulseMeasure = 1;
    ch->PulseLevel = reading.level;
    ch->PulseLevelMode = 2;
    ch->PulseEdges = 0x8C;
    measurePulseReadouts();
    onsetselected();
  }
  update();
}

void ToscDrawWindow::finishZoom(Qt::MouseButtons buttons, Qt::KeyboardModifiers keys) {
  QRect r = QRect(zoomFirst_, zoomSecond_).normalized();
  // A rectangle of zero width or height zooms nothing.
  if (zoomFirst_.x() == zoomSecond_.x() || zoomFirst_.y() == zoomSecond_.y()) return;
  r = QRect(QPoint(std::min(zoomFirst_.x(), zoomSecond_.x()), std::min(zoomFirst_.y(), zoomSecond_.y())),
            QPoint(std::max(zoomFirst_.x(), zoomSecond_.x()), std::max(zoomFirst_.y(), zoomSecond_.y())));
  const int w = plotWidth();
  // The rectangle's width in milliseconds; for example 200 pixels on an 800-pixel plot showing
  // 1000 ms give 250. A result of 0 becomes 5.
  int32_t rlen = w > 0 ? int32_t(std::nearbyint(double(r.right() - r.left()) * model.ScreenLengthMS / w)) : 0;
  if (rlen == 0) rlen = 5;
  // A rectangle reaching into the info panel starts at the first frame
  // shown, one past the data at the last.
  const int64_t bpos = pass.lastFrameAtColumn(r.left());
  if (bpos < 0) return;
  // onzoom is called once for each stored, laid-out channel whose band holds the rectangle's top
  // edge.
  for (const auto& line : model.Channels) {
    const TChannelRecord& ch = *line.rec;
    if (!ch.isStored() || !model.isLaidOut(ch)) continue;
    if (r.top() < ch.BandTop || r.top() > ch.BandBottom) continue;
    if (onzoom) onzoom(r, bpos, rlen, uint8_t(ch.Id), ch.BandHeight, keyState(buttons, keys));
  }
}

// --- Double click, wheel, keys ---

void ToscDrawWindow::mouseDoubleClickEvent(QMouseEvent* event) {
  if (Overlays.offer(event)) return;
  const QPoint point = event->position().toPoint();
  // Deleting is the other half of adding: outside that mode a stray double
  // click must not lose a marker.
  if (addMarkerMode_ && model.showingFile()) {
    if (TMarkerInfo* hit = timeMarkerAt(point, true)) {
      model.deleteTimeMarker(hit);
      update();
    } else if (point.x() > model.InfoPanelWidth) {
      // Past the end of a short recording: its last frame.
      const int64_t frame = pass.lastFrameAtColumn(point.x());
      if (frame >= 0) model.addTimeMarker(uint32_t(frame));
      update();
    }
  }
  // Called for every double click no overlay took, whether or not a marker was added or deleted.
  if (OnDblClick) OnDblClick();
}

void ToscDrawWindow::wheelEvent(QWheelEvent* event) {
  // The wheel is always accepted, so it never passes to the parent widget; only its vertical delta
  // is reported, and only while a file is shown.
  if (model.showingFile() && onWMWeel) onWMWeel(event->angleDelta().y());
  event->accept();
}

void ToscDrawWindow::keyPressEvent(QKeyEvent* event) {
  if (Overlays.offer(event)) return;
  // The period key switches off pulse measuring on the selected channel; other keys go to QWidget.
  if (event->key() == Qt::Key_Period) {
    if (TChannelRecord* ch = model.channelById(model.SelectedId)) {
      ch->PulseMeasure = 0;
      update();
    }
    return;
  }
  QWidget::keyPressEvent(event);
}

// --- What the pointer draws ---

void ToscDrawWindow::drawInteraction(QPainter& painter) {
  if (zoomState_ == 2) {
    painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(zoomFirst_, zoomSecond_).normalized());
  }
  // The meter figure is hidden while the pointer is above yofs, as measureAt leaves no reading
  // there.
  if (meterState_ == MeterMeasuring && meterPoint_.y() >= model.yofs) drawMeter(painter);
}

void ToscDrawWindow::drawMeter(QPainter& painter) {
  const QPoint a = meterStart_, b = meterPoint_;
  painter.setPen(QPen(QColor(0, 255, 0), 1, Qt::DotLine));
  // A horizontal line at the pointer's level between the two x positions, and two verticals from
  // yofs to yofs above the bottom.
  painter.drawLine(a.x(), b.y(), b.x(), b.y());
  painter.drawLine(a.x(), model.yofs, a.x(), height() - model.yofs);
  painter.drawLine(b.x(), model.yofs, b.x(), height() - model.yofs);
  if (!meterReadoutShown) return;

  std::vector<MeterLine> lines = meterLines(meterReading_, model.freq());
  if (lines.empty()) return;
  auto colorOf = [](MeterLine::Kind kind) -> QColor {
    switch (kind) {
      case MeterLine::Time:
        return Qt::yellow;
      case MeterLine::Count:
        return QColor(0, 255, 255);
      case MeterLine::Frequency:
        return QColor(166, 202, 240);
      case MeterLine::NoFrequency:
        return Qt::red;
      default:
        return Qt::white;
    }
  };
  const size_t fixedLines = 4;  // time, count, level, frequency
  painter.setFont(arialFont(8));
  const int lineHeight = 15;
  const int boxWidth = 100;
  // At least the four fixed lines fit; for example a height of 400 with yofs 20 allows 360 / 15 -
  // 1 = 23.
  const int maxLines = std::max<int>(int(fixedLines), (height() - 2 * model.yofs) / lineHeight - 1);
  const bool cut = int(lines.size()) > maxLines;
  if (cut) lines.resize(size_t(maxLines));
  const int boxHeight = lineHeight * (int(lines.size()) + (cut ? 1 : 0)) + 6;
  // The box goes right of the pointer when dragging right, else it starts 70 pixels left of it; y
  // is kept inside the view, the top taking precedence.
  const int x = b.x() >= a.x() ? b.x() + 10 : b.x() - 70;
  int y = std::min(b.y(), height() - boxHeight - 2);
  y = std::max(y, 0);
  const QRect box(x, y, boxWidth, boxHeight);
  painter.fillRect(box, QColor(96, 96, 96));
  painter.setPen(Qt::white);
  painter.drawRect(box);
  for (size_t i = 0; i < lines.size(); ++i) {
    painter.setPen(colorOf(lines[i].kind));
    painter.drawText(QPoint(x + 4, y + 3 + lineHeight * int(i + 1) - 3), QString::fromStdString(lines[i].text));
  }
  if (cut) {
    painter.setPen(Qt::white);
    painter.drawText(QPoint(x + 4, y + 3 + lineHeight * int(lines.size() + 1) - 3), "...");
  }
}
