/*
 * Builds the marker options dock: a caption, a colour box filled from a fixed table plus any
 * colour a marker brings in, a comment memo and an apply button. pointAt loads a marker's number,
 * colour and comma-text comment into these controls, and it enables the button only while a marker
 * is set. BitBtn1Click writes the chosen colour and the memo's lines back into that same marker,
 * then calls onApplied. colorOfItem maps a box index to a colour and skips entries equal to a
 * given background.
 */
#include "view/ui/MarkerOpFrm.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <vector>

#include "common/commatext.h"
#include "common/ui/qtpaint.h"

namespace {

// One entry of the colour box: the colour kept as the item's data and the text shown beside its
// swatch.
struct NamedColor {
  TColor color;
  const char* name;
};
// The colour box's list: the sixteen standard colours, then the extra ones.
const NamedColor kColors[] = {
    {0x000000, "Черный"},      {0x000080, "Бордовый"},  {0x008000, "Зеленый"},      {0x008080, "Оливковый"},
    {0x800000, "Темно-синий"}, {0x800080, "Пурпурный"}, {0x808000, "Сине-зеленый"}, {0x808080, "Серый"},
    {0xC0C0C0, "Серебристый"}, {0x0000FF, "Красный"},   {0x00FF00, "Лайм"},         {0x00FFFF, "Желтый"},
    {0xFF0000, "Синий"},       {0xFF00FF, "Фуксия"},    {0xFFFF00, "Голубой"},      {0xFFFFFF, "Белый"},
    {0xC0DCC0, "Мятный"},      {0xF0CAA6, "Небесный"},  {0xF0FBFF, "Кремовый"},     {0xA4A0A0, "Средне-серый"},
};

// A 16×12 icon filled with the colour and framed in gray; the frame's far corner is 15,11, so the
// one-pixel outline stays inside the pixmap.
QIcon swatch(TColor color) {
  QPixmap pixmap(16, 12);
  pixmap.fill(toQColor(color));
  QPainter painter(&pixmap);
  painter.setPen(Qt::gray);
  painter.drawRect(0, 0, 15, 11);
  return QIcon(pixmap);
}

}  // namespace

TMarkerOptionForm::TMarkerOptionForm(QWidget* parent) : QDockWidget("Параметры маркера", parent) {
  setObjectName("TMarkerOptionForm");
  auto* body = new QWidget;
  auto* layout = new QVBoxLayout(body);
  Label1 = new QLabel("Маркер не выбран");
  Label1->setObjectName("Label1");
  ColorBox1 = new QComboBox;
  ColorBox1->setObjectName("ColorBox1");
  // Each item keeps its colour as a uint in its data, and findData and currentData read it back
  // from there.
  for (const NamedColor& c : kColors) ColorBox1->addItem(swatch(c.color), c.name, QVariant::fromValue(uint(c.color)));
  Memo1 = new QPlainTextEdit;
  Memo1->setObjectName("Memo1");
  Memo1->setPlaceholderText("Комментарий: каждая строка — отдельная запись");
  BitBtn1 = new QPushButton("Применить");
  BitBtn1->setObjectName("BitBtn1");
  // Stays disabled until pointAt receives a marker.
  BitBtn1->setEnabled(false);
  layout->addWidget(Label1);
  layout->addWidget(ColorBox1);
  layout->addWidget(Memo1, 1);
  layout->addWidget(BitBtn1);
  setWidget(body);
  connect(BitBtn1, &QPushButton::clicked, this, &TMarkerOptionForm::BitBtn1Click);
}

TColor TMarkerOptionForm::colorOfItem(int index, TColor background) const {
  std::vector<TColor> visible;
  for (int i = 0; i < ColorBox1->count(); ++i) {
    const TColor color = TColor(ColorBox1->itemData(i).toUInt());
    if (color != background) visible.push_back(color);
  }
  // This happens only when every item equals the background; the complement within 24 bits always
  // differs from it.
  if (visible.empty()) return ~background & 0xFFFFFF;
  // With the background first in the box, item k is visible item k - 1.
  const int count = int(visible.size());
  // Index 0 wraps to the last visible colour: with 4 visible, ((0 − 1) % 4 + 4) % 4 = 3; index 5
  // gives 0.
  return visible[size_t((((index - 1) % count) + count) % count)];
}

void TMarkerOptionForm::pointAt(TMarkerInfo* marker) {
  marker_ = marker;
  BitBtn1->setEnabled(marker != nullptr);
  if (!marker) {
    Label1->setText("Маркер не выбран");
    Memo1->clear();
    return;
  }
  Label1->setText(QString("Маркер %1").arg(marker->number));
  // A colour that is not in the box is appended as a new item named by its six hex digits, so the
  // box can always show the marker's colour; the item stays for later markers.
  int index = ColorBox1->findData(QVariant::fromValue(uint(marker->color)));
  if (index < 0) {
    ColorBox1->addItem(swatch(marker->color), QString("#%1").arg(marker->color, 6, 16, QChar('0')),
                       QVariant::fromValue(uint(marker->color)));
    index = ColorBox1->count() - 1;
  }
  ColorBox1->setCurrentIndex(index);
  QStringList lines;
  // The comment is stored as comma text, and each of its items becomes one memo line.
  for (const std::string& line : fromCommaText(marker->text)) lines << QString::fromStdString(line);
  Memo1->setPlainText(lines.join('\n'));
}

void TMarkerOptionForm::BitBtn1Click() {
  if (!marker_) return;
  // The marker passed to pointAt is changed in place through the kept pointer.
  marker_->color = TColor(ColorBox1->currentData().toUInt());
  std::vector<std::string> lines;
  const QString text = Memo1->toPlainText();
  // An empty memo gives no lines; splitting an empty text would give one empty line instead.
  if (!text.isEmpty())
    for (const QString& line : text.split('\n')) lines.push_back(line.toStdString());
  marker_->text = toCommaText(lines);
  if (onApplied) onApplied();
}
