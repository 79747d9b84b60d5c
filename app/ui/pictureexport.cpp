/*
 * Turns the main window into a picture file. windowPicture grabs the window and writes the address
 * on it. savePicture picks BMP through Qt or JPEG through encodeJpeg by the file name, then hands
 * the bytes to writeFileSafely. encodeJpeg replaces libjpeg's error exit with a longjmp back into
 * itself, so a failing encoder gives an empty array and a message instead of ending the program.
 */
#include "app/ui/pictureexport.h"

#include <QBuffer>
#include <QPainter>
#include <QWidget>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "app/filecommands.h"
#include "common/filebytes.h"
#include "common/ui/qtpaint.h"

namespace {

constexpr QRgb kNavy = 0xFF000080;

// libjpeg reports a fatal error by calling error_exit, which must not
// return; we jump back to the caller with the message.
struct JpegErrors {
  // Must stay the first member: libjpeg holds only a pointer to the manager, and jumpBack casts
  // that pointer back to the whole struct.
  jpeg_error_mgr manager;
  std::jmp_buf back;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jumpBack(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  (*info->err->format_message)(info, errors->message);
  std::longjmp(errors->back, 1);
}

}  // namespace

QImage windowPicture(QWidget* window, const QString& address) {
  // Repainting first makes the grab show the window's current state.
  window->repaint();
  QImage picture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QPainter painter(&picture);
  painter.setFont(arialFont(15));
  painter.setPen(QColor::fromRgb(kNavy));
  painter.setBackgroundMode(Qt::TransparentMode);
  // The text box starts 210 pixels from the right edge but is 400 wide, so any text wider than 210
  // pixels is cut at the edge.
  painter.drawText(QRect(picture.width() - 210, 20, 400, 100), Qt::AlignLeft | Qt::AlignTop, address);
  return picture;
}

QByteArray encodeJpeg(const QImage& picture, int quality, QString* error) {
  // Three bytes per pixel in RGB order is the layout declared to libjpeg below, so image rows can
  // be passed as they are.
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
  jpeg_compress_struct info{};
  JpegErrors errors{};
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jumpBack;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Nothing with a destructor lives between here and the jump.
  if (setjmp(errors.back)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    if (error) *error = QString::fromLocal8Bit(errors.message);
    return {};
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(rgb.width());
  info.image_height = JDIMENSION(rgb.height());
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (quality >= 90)  // keep the colours of thin coloured traces
    for (int c = 0; c < info.num_components; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  QByteArray bytes(reinterpret_cast<const char*>(buffer), qsizetype(size));
  // The buffer was allocated by libjpeg through jpeg_mem_dest; once copied, the caller frees it.
  std::free(buffer);
  return bytes;
}

QString savePicture(const QImage& picture, const QString& path) {
  QByteArray bytes;
  if (picture.isNull()) return "пустое изображение";
  if (pictureFormatOf(path.toStdString()) == PictureFormat::Bmp) {
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    if (!picture.convertToFormat(QImage::Format_RGB888).save(&out, "BMP")) return "не удалось записать рисунок BMP";
  } else {
    QString error;
    bytes = encodeJpeg(picture, 100, &error);
    if (bytes.isEmpty()) return "не удалось записать JPEG: " + error;
  }
  // writeFileSafely gives "" on success, otherwise the reason, which is passed on.
  return QString::fromStdString(writeFileSafely(path.toStdString(), std::vector<uint8_t>(bytes.begin(), bytes.end())));
}
