// A layout that places its widgets left to right and starts a new row when
// the next one does not fit, so a row of tool buttons stays whole, and every
// button reachable, on a narrow screen.
#pragma once
#include <QLayout>
#include <QList>

class FlowLayout : public QLayout {
 public:
  explicit FlowLayout(QWidget* parent = nullptr, int spacing = 2);
  ~FlowLayout() override;

  // A gap of `pixels` before the next widget (dropped at the start of a row).
  void addSpacing(int pixels);

  void addItem(QLayoutItem* item) override;
  int count() const override { return int(items_.size()); }
  QLayoutItem* itemAt(int index) const override { return items_.value(index); }
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
  QSize minimumSize() const override;
  QSize sizeHint() const override { return minimumSize(); }
  void setGeometry(const QRect& rect) override;

 private:
  // Places the items in `rect` (only measures when !place); the height used.
  int arrange(const QRect& rect, bool place) const;

  QList<QLayoutItem*> items_;
};
