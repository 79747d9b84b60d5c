// The program's look: Qt's Fusion style with a dark palette, so the panels
// around the black trace views do not glare.
#pragma once

class QApplication;

void ApplyDarkTheme(QApplication& app);
