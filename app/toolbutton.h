// The program's tool buttons: flat, named after their control, with a hint.
#pragma once
#include <QString>

class QToolButton;

QToolButton* MakeToolButton(const char* objectName, const QString& text, const QString& hint, bool checkable);
