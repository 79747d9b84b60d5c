// The main window's level button, a tool button with a down state, as the
// functions with a threshold see it: a click goes to the handler the
// channel's function set, and the button stays down until the function
// releases it (the level was picked).
#pragma once
#include <QMetaObject>

#include "functions/chfunction.h"

class QToolButton;

class ToolButtonLevel : public LevelButton {
 public:
  explicit ToolButtonLevel(QToolButton* button);
  ~ToolButtonLevel() override;
  void SetDown(bool down) override;

 private:
  QToolButton* button_;
  QMetaObject::Connection clicked_;
};
