/*
 * Builds the channel table page: a grid whose enable and range columns are painted here, an all on
 * / all off button and an apply button, stacked above a stretch. Each grid event and button click
 * is passed to the ChannelTableModel, which works on the grid's cells and answers through its
 * showAllOnOffTag callback to retitle the button. The line colours and the tick image can be
 * replaced, and each setter falls back to a built-in default and repaints the grid. Apply acts
 * only once a recorder model has been given.
 */
#include "app/ui/channeltablewidget.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QVBoxLayout>

#include "common/ui/qtpaint.h"
#include "view/oscmodel.h"

namespace {

// The same value serves as the grid's default row height and in its fixed height, so all eight
// rows always fit.
constexpr int kRowHeight = 24;
// Owner-drawn texts are centred on the row like the texts the grid draws
// itself, so that a row reads as one line; their left edges are fixed.
constexpr Qt::Alignment kTextAlignment = Qt::AlignLeft | Qt::AlignVCenter;

TColor defaultLineColor(int line) { return kDefaultPalette[size_t(std::clamp(line, 1, kInputLines))]; }

// A tick that reads on dark and light rows alike.
QPixmap defaultCheckImage() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath tick;
  tick.moveTo(2.5, 8.5);
  tick.lineTo(6.5, 12.5);
  tick.lineTo(13.5, 3.5);
  // The tick is stroked twice on a transparent pixmap: a wide dark stroke, then a narrower light
  // one on top, which leaves a dark outline around a light mark.
  p.setPen(QPen(QColor(0x10, 0x60, 0x10), 4.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(tick);
  p.setPen(QPen(QColor(0x4c, 0xe0, 0x4c), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(tick);
  return pixmap;
}

// Paints the style's item panel (selection and hover background) under the owner-drawn content.
// Without a widget there is no style, and nothing is drawn.
void drawCellBackground(QPainter& canvas, const QStyleOptionViewItem& option) {
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : nullptr;
  if (style) style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, &canvas, widget);
}

QColor textColor(const QStyleOptionViewItem& option) {
  // Selected rows take the highlighted text colour, so owner-drawn text stays readable on the
  // selection.
  return option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text);
}

}  // namespace

// table_ is built from myGrid1's cells. This works only because myGrid1 is declared before table_
// in the class, so the grid already exists at that point.
ChannelTableWidget::ChannelTableWidget(QWidget* parent)
    : QWidget(parent),
      myGrid1(new TmyGrid(kChannelTableCols, kChannelTableRows, this)),
      BitBtn3(new QPushButton(this)),
      ApplyChanges(new QPushButton(QStringLiteral("Применить"), this)),
      table_(myGrid1->Cells()),
      colorOfLine_(defaultLineColor),
      checkImage_(defaultCheckImage()) {
  myGrid1->setObjectName("myGrid1");
  BitBtn3->setObjectName("BitBtn3");
  ApplyChanges->setObjectName("ApplyChanges");
  ApplyChanges->setToolTip(QStringLiteral("Передать наименования и типы каналов в открытую запись"));

  myGrid1->SetText(kColEnable, 0, QStringLiteral("Канал"));
  myGrid1->SetText(kColName, 0, QStringLiteral("Наименование"));
  myGrid1->SetText(kColRange, 0, QStringLiteral("Диапазон, В"));
  myGrid1->SetText(kColComment, 0, QStringLiteral("Комментарий"));
  // The enable and range columns change only through the model's double click and key handling,
  // never by typing.
  myGrid1->Column(kColEnable).ReadOnly = true;
  myGrid1->Column(kColName).HaveButton = true;
  myGrid1->Column(kColName).DataKind = dkstring;
  myGrid1->Column(kColRange).ReadOnly = true;
  myGrid1->Column(kColSpare).ReadOnly = true;
  myGrid1->Column(kColComment).DataKind = dkstring;
  // Column 3 carries nothing the program uses; showing it would invite typing.
  myGrid1->setColumnHidden(kColSpare, true);
  myGrid1->setColumnWidth(kColEnable, 72);
  myGrid1->setColumnWidth(kColName, 300);
  myGrid1->setColumnWidth(kColRange, 120);
  myGrid1->horizontalHeader()->setStretchLastSection(true);
  myGrid1->setDefaultRowHeight(kRowHeight);
  // Exactly the eight lines: the page keeps the room below for its own controls.
  myGrid1->setFixedHeight(myGrid1->horizontalHeader()->sizeHint().height() + kInputLines * kRowHeight +
                          2 * myGrid1->frameWidth());
  myGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The three fixed widths plus 160 pixels for the stretched comment column: 72 + 300 + 120 + 160
  // = 652.
  myGrid1->setMinimumWidth(72 + 300 + 120 + 160);

  // The grid asks the painter first; setting defaultDrawing to false stops it from drawing its own
  // content over the cell.
  myGrid1->OnDrawCell = [this](QPainter& canvas, int col, int row, const QRect& rect,
                               const QStyleOptionViewItem& option, bool& defaultDrawing) {
    myGrid1DrawCell(canvas, col, row, rect, option, defaultDrawing);
  };
  table_.showAllOnOffTag = [this](int tag) {
    // The model reports which action the button would take: tag 1 titles it "all on", any other
    // tag "all off".
    BitBtn3->setText(tag == 1 ? QStringLiteral("Все вкл") : QStringLiteral("Все выкл"));
    BitBtn3->setToolTip(tag == 1 ? QStringLiteral("Включить все каналы") : QStringLiteral("Выключить все каналы"));
  };
  myGrid1->OnDblClick = [this] { myGrid1DblClick(); };
  myGrid1->OnKeyDown = [this](int key, Qt::KeyboardModifiers) { return myGrid1KeyDown(key); };
  myGrid1->OnClick = [this] { myGrid1Click(); };
  myGrid1->OnEditButtonClick = [this] { myGrid1EditButtonClick(); };
  connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
  connect(ApplyChanges, &QPushButton::clicked, this, [this] { ApplyChangesExecute(); });

  auto* hint = new QLabel(QStringLiteral("Двойной щелчок или пробел: включить канал, сменить диапазон. "
                                         "Enter или кнопка «…»: наименование из списка."),
                          this);
  hint->setObjectName("HintLabel");
  hint->setWordWrap(true);
  hint->setForegroundRole(QPalette::PlaceholderText);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(BitBtn3);
  buttons->addWidget(ApplyChanges);
  buttons->addSpacing(12);
  buttons->addWidget(hint, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(myGrid1);
  layout->addLayout(buttons);
  layout->addStretch(1);

  // init runs after showAllOnOffTag is connected, so any tag it reports already retitles BitBtn3.
  table_.init();
  myGrid1->SetCurrentCell(kColEnable, 1);
}

// The grid goes first: the model works on its cells, and its events call
// into the model.
ChannelTableWidget::~ChannelTableWidget() { delete myGrid1; }

void ChannelTableWidget::setPaletteSource(std::function<TColor(int line)> colorOfLine) {
  // An empty function is replaced by the default, so painting never calls an empty colorOfLine_.
  colorOfLine_ = colorOfLine ? std::move(colorOfLine) : defaultLineColor;
  myGrid1->viewport()->update();
}

void ChannelTableWidget::setCheckImage(const QPixmap& image) {
  // A null pixmap restores the built-in tick.
  checkImage_ = image.isNull() ? defaultCheckImage() : image;
  myGrid1->viewport()->update();
}

void ChannelTableWidget::updateRangeCaptions() {
  table_.updateRangeCaptions();
  // Only the range column depends on the captions, but the whole viewport is repainted to show
  // them.
  myGrid1->viewport()->update();
}

void ChannelTableWidget::myGrid1DrawCell(QPainter& canvas, int col, int row, const QRect& rect,
                                         const QStyleOptionViewItem& option, bool& defaultDrawing) {
  // Row 0 is the header and is left to the grid's own drawing.
  if (row < 1) return;
  if (col == kColEnable) {
    drawEnableCell(canvas, row, rect, option);
    defaultDrawing = false;
  } else if (col == kColRange) {
    drawRangeCell(canvas, row, rect, option);
    defaultDrawing = false;
  }
}

void ChannelTableWidget::drawEnableCell(QPainter& canvas, int row, const QRect& rect,
                                        const QStyleOptionViewItem& option) {
  drawCellBackground(canvas, option);
  QFont font = option.font;
  font.setBold(true);
  font.setPointSize(10);
  canvas.setFont(font);
  canvas.setPen(textColor(option));
  // Left to right the cell holds the swatch at 0..24, the tick at 32..48 and the row number from
  // 50.
  canvas.drawText(QRect(rect.left() + 50, rect.top(), std::max(rect.width() - 50, 0), rect.height()), kTextAlignment,
                  QString::number(row));
  if (table_.enabled(row)) canvas.drawPixmap(rect.left() + 32, rect.top() + 2, checkImage_);
  // The swatch spans x = left .. left + 24 and the whole height: with a
  // one-pixel pen drawRect covers width + 1 and height + 1 pixels.
  canvas.setPen(Qt::black);
  canvas.setBrush(toQColor(colorOfLine_(row)));
  canvas.drawRect(QRect(rect.left(), rect.top(), 24, rect.height() - 1));
}

void ChannelTableWidget::drawRangeCell(QPainter& canvas, int row, const QRect& rect,
                                       const QStyleOptionViewItem& option) {
  drawCellBackground(canvas, option);
  canvas.setFont(option.font);
  canvas.setPen(textColor(option));
  canvas.drawText(QRect(rect.left() + 5, rect.top(), std::max(rect.width() - 5, 0), rect.height()), kTextAlignment,
                  QString::fromStdString(table_.rangeCaptionOf(row)));
}

// The model receives the grid's current cell position, not the click point.
void ChannelTableWidget::myGrid1DblClick() { table_.dblClick(myGrid1->Col(), myGrid1->Row()); }

bool ChannelTableWidget::myGrid1KeyDown(int key) { return table_.keyDown(key, myGrid1->Col(), myGrid1->Row()); }

void ChannelTableWidget::myGrid1Click() { table_.click(myGrid1->Row()); }

void ChannelTableWidget::myGrid1EditButtonClick() { table_.editButtonClick(myGrid1->Row()); }

void ChannelTableWidget::BitBtn3Click() { table_.allOnOff(); }

void ChannelTableWidget::ApplyChangesExecute() {
  // With no recorder model set, the apply button does nothing.
  if (recorder_) table_.apply(*recorder_);
}
