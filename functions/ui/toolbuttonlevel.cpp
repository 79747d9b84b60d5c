#include "functions/ui/toolbuttonlevel.h"

#include <QToolButton>

ToolButtonLevel::ToolButtonLevel(QToolButton* button) : button_(button) {
  button_->setCheckable(true);
  clicked_ = QObject::connect(button_, &QToolButton::clicked, [this] {
    // Down while a level is being picked; a function without a level
    // leaves the button without a handler.
    button_->setChecked(bool(OnClick));
    if (OnClick) OnClick();
  });
}

ToolButtonLevel::~ToolButtonLevel() { QObject::disconnect(clicked_); }

void ToolButtonLevel::SetDown(bool down) { button_->setChecked(down); }
