// The toolbar icons: SVG pictures in one stroke style (resources/icons),
// coloured for a palette when they are made: the button text colour, its
// disabled form, and the highlighted text colour for a selected button. So
// one set reads on the dark theme and on a light one.
#pragma once
#include <QIcon>
#include <QPalette>
#include <QStringList>

// The icon NAME (resources/icons/NAME.svg) for the application's palette;
// a null icon when there is no such picture.
QIcon toolIcon(const QString& name);
QIcon toolIcon(const QString& name, const QPalette& palette);
// The names of every icon the program carries.
QStringList toolIconNames();
