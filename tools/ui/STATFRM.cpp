#include "tools/ui/STATFRM.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>
#include <QToolTip>
#include <algorithm>

#include "common/ui/qtpaint.h"
#include "tools/statistics.h"
#include "view/ui/oscdraw.h"

namespace {

constexpr int kColumnWidth = 30;
constexpr int kHeaderRowHeight = 15;
constexpr int kValueRowHeight = 17;  // a line of Arial 7 and its margins
constexpr int kLeft = 476, kTop = 8;
const QColor kNavy(0x00, 0x00, 0x80);

QTableWidgetItem* cell(const QString& text, const QColor& background) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled);
  item->setForeground(kNavy);
  item->setBackground(background);
  item->setTextAlignment(Qt::AlignCenter);
  return item;
}

}  // namespace

TForm3::TForm3(QObject* parent) : QObject(parent), rzStringGrid1(new QTableWidget) {
  rzStringGrid1->setObjectName("rzStringGrid1");
  rzStringGrid1->horizontalHeader()->hide();
  rzStringGrid1->verticalHeader()->hide();
  rzStringGrid1->setFont(arialFont(7));
  rzStringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rzStringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Display only: it takes neither the focus nor the pointer (a disabled
  // grid would grey its figures out).
  rzStringGrid1->setFocusPolicy(Qt::NoFocus);
  rzStringGrid1->setSelectionMode(QAbstractItemView::NoSelection);
  rzStringGrid1->setAttribute(Qt::WA_TransparentForMouseEvents);
  rzStringGrid1->hide();
}

void TForm3::clear() {
  ready = false;
  rzStringGrid1->hide();
}

void TForm3::setUp(ToscDrawWindow* view, QWidget* panel) {
  view_ = view;
  const int channels = view->model.channelCount();
  if (panel_) panel_->removeEventFilter(this);
  panel_ = panel;
  panel->installEventFilter(this);
  rzStringGrid1->setParent(panel);
  rzStringGrid1->setColumnCount(channels + 1);
  rzStringGrid1->setRowCount(3);
  rzStringGrid1->setItem(0, 0, cell("", Qt::white));
  for (int k = 1; k <= channels; ++k)
    rzStringGrid1->setItem(0, k, cell(QString::number(view->model.idAt(k - 1)), Qt::white));
  for (int c = 0; c <= channels; ++c) rzStringGrid1->setColumnWidth(c, kColumnWidth);
  rzStringGrid1->setRowHeight(0, kHeaderRowHeight);
  for (int r : {1, 2}) rzStringGrid1->setRowHeight(r, kValueRowHeight);
  rzStringGrid1->setItem(1, 0, cell("min", Qt::white));
  rzStringGrid1->setItem(2, 0, cell("max", Qt::white));
  int height = 0;
  for (int r = 0; r < 3; ++r) height += rzStringGrid1->rowHeight(r);
  rzStringGrid1->resize((channels + 1) * kColumnWidth + 10, height + 2);
  place();
  rzStringGrid1->show();
  ready = true;
}

void TForm3::update() {
  if (!ready || !view_) return;
  const OscModel& m = view_->model;
  const bool markers = view_->BaseMarkersVisible() && m.baseMarkers.size() >= 2;
  const auto [fromX, toX] =
      statisticsStretch(markers, markers ? m.baseMarkers[0]->position : 0, markers ? m.baseMarkers[1]->position : 0,
                        m.xofs, m.InfoPanelWidth, view_->width());
  const std::vector<ChannelExtremes> table = channelStatistics(m, view_->pass, fromX, toX);
  const int selected = m.positionOfId(m.SelectedId);
  const QColor info = QToolTip::palette().color(QPalette::ToolTipBase);
  for (int k = 1; k <= int(table.size()) && k < rzStringGrid1->columnCount(); ++k) {
    const QColor background = k - 1 == selected ? info : panelColor;
    rzStringGrid1->setItem(1, k, cell(QString::fromStdString(table[size_t(k - 1)].minText), background));
    rzStringGrid1->setItem(2, k, cell(QString::fromStdString(table[size_t(k - 1)].maxText), background));
  }
  fitColumnsToFigures();
}

// Columns start narrow; a figure wider than its column (a font larger than
// the layout assumed, a long value) widens the column rather than show a
// cut number. Columns never narrow again, so the grid does not twitch
// while the view scrolls.
void TForm3::fitColumnsToFigures() {
  const QFontMetrics metrics = rzStringGrid1->fontMetrics();
  // An item view keeps a margin either side of a cell's text; one more
  // pixel for the grid line.
  const int padding =
      2 * (rzStringGrid1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, rzStringGrid1) + 1) + 1;
  int width = 0;
  for (int c = 0; c < rzStringGrid1->columnCount(); ++c) {
    int needed = kColumnWidth;
    for (int r = 0; r < rzStringGrid1->rowCount(); ++r)
      if (const QTableWidgetItem* item = rzStringGrid1->item(r, c))
        needed = std::max(needed, metrics.horizontalAdvance(item->text()) + padding);
    if (needed > rzStringGrid1->columnWidth(c)) rzStringGrid1->setColumnWidth(c, needed);
    width += rzStringGrid1->columnWidth(c);
  }
  rzStringGrid1->resize(width + 10, rzStringGrid1->height());
  place();
}

// At its place on the panel, or as far left as it needs to be seen whole
// when the panel is narrower (a docked window beside the view, many
// channels).
void TForm3::place() {
  if (!panel_) return;
  const int left = std::max(0, std::min(kLeft, panel_->width() - rzStringGrid1->width()));
  rzStringGrid1->move(left, kTop);
}

bool TForm3::eventFilter(QObject* watched, QEvent* event) {
  if (watched == panel_ && event->type() == QEvent::Resize) place();
  return QObject::eventFilter(watched, event);
}
