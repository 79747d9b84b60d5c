// The program's look: Qt's Fusion style with a dark palette, so the panels
// around the black trace views do not glare.
#pragma once
#include <QPalette>

class QApplication;

QPalette darkPalette();
void applyDarkTheme(QApplication& app);
