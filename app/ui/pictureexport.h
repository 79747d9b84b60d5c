// Pictures of the main window (SaveImageAction): the window as it is shown,
// with the product's web address written on it, saved as a Windows bitmap
// for ".bmp" in any letter case and as a JPEG at quality 100 otherwise.
#pragma once
#include <QImage>
#include <QString>

class QWidget;

// The window with everything in it (menus, pages, status bar), repainted
// first, and the address at (width - 210, 20) in navy Arial 15.
QImage windowPicture(QWidget* window, const QString& address);

// Writes the picture in the format its name asks for; "" or the reason.
// The file is written whole or not at all.
QString savePicture(const QImage& picture, const QString& path);

// The JPEG bytes of a picture through libjpeg (baseline, 4:2:0 below
// quality 90, 4:4:4 from there); empty on failure, with the reason.
QByteArray encodeJpeg(const QImage& picture, int quality, QString* error = nullptr);
