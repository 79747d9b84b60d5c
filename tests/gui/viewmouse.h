// Mouse messages sent straight to a widget, as the mouse would send them.
#pragma once
#include <QApplication>
#include <QMouseEvent>

inline void send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
                 Qt::KeyboardModifiers keys = Qt::NoModifier) {
  QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, keys);
  QApplication::sendEvent(w, &event);
}

// Press at `from`, `steps` moves with the left button held, release at `to`.
inline void drag(QWidget* w, QPoint from, QPoint to, Qt::KeyboardModifiers keys = Qt::NoModifier, int steps = 4) {
  send(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, keys);
  for (int i = 1; i <= steps; ++i)
    send(w, QEvent::MouseMove, from + (to - from) * i / steps, Qt::NoButton, Qt::LeftButton, keys);
  send(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, keys);
}
