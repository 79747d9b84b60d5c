/*
 * Lays widgets out left to right in rows, wrapping when the next one does not fit. arrange walks
 * the items in order and either places them, from setGeometry, or only measures the height, from
 * heightForWidth with a zero-height rectangle. The layout owns its items and deletes them when it
 * goes.
 */
#include "common/ui/flowlayout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent) {
  setSpacing(spacing);
  setContentsMargins(0, 0, 0, 0);
}

// Each item taken out is deleted; takeAt returns null once the list is empty.
FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addSpacing(int pixels) {
  // A fixed-width spacer; arrange knows it by spacerItem() and drops it when it would open a row.
  addItem(new QSpacerItem(pixels, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::takeAt(int index) {
  if (index < 0 || index >= items_.size()) return nullptr;
  return items_.takeAt(index);
}

QSize FlowLayout::minimumSize() const {
  // As narrow as the widest item; as high as one row of them.
  QSize size;
  for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
  const QMargins margins = contentsMargins();
  return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool place) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  int x = area.x(), y = area.y(), rowHeight = 0;
  // Items of the current row, to centre them vertically once the row is known.
  QList<std::pair<QLayoutItem*, QPoint>> row;
  auto finishRow = [&] {
    if (place)
      for (auto& [item, at] : row) {
        const QSize size = item->sizeHint();
        // Items are centred in the row's height: a 16-pixel button in a 24-pixel row goes 4 pixels
        // down.
        item->setGeometry(QRect(QPoint(at.x(), at.y() + (rowHeight - size.height()) / 2), size));
      }
    row.clear();
  };
  for (QLayoutItem* item : items_) {
    // Hidden widgets take no room and do not break a row.
    if (item->widget() && item->widget()->isHidden()) continue;
    const QSize size = item->sizeHint();
    const bool gap = item->spacerItem() != nullptr;
    // x > area.x() keeps at least one item on every row, even one wider than the area;
    // area.right() is inclusive, hence + 1.
    if (x > area.x() && x + size.width() > area.right() + 1) {
      finishRow();
      x = area.x();
      y += rowHeight + spacing();
      rowHeight = 0;
      if (gap) continue;  // no gap at the start of a row
    }
    row.append({item, QPoint(x, y)});
    x += size.width() + spacing();
    rowHeight = std::max(rowHeight, size.height());
  }
  finishRow();
  // The height from the top of rect to the last row's bottom; the top margin is already in
  // area.y().
  return y + rowHeight - rect.y() + contentsMargins().bottom();
}
