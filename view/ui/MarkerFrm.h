// TMarkerForm, the marker list window: one row per time marker of the
// recorder view, painted in the marker's colour, with its number, its time
// (mm:ss:mmm) and its comment.
#pragma once
#include <QDockWidget>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "recording/channels.h"

class TmyGrid;
class TMarkerOptionForm;
class ToscDrawWindow;

class TMarkerForm : public QDockWidget {
  Q_OBJECT

 public:
  TMarkerForm(ToscDrawWindow* view, TMarkerOptionForm* options, QWidget* parent = nullptr);

  TmyGrid* myGrid1;

  // From the view's onaddmarker / ondeletemarker.
  void addMarker(TMarkerInfo& marker);
  void removeMarker(TMarkerInfo& marker);
  // Repaints every row from its marker.
  void refresh();
  int markerRowCount() const { return int(rows_.size()); }
  TMarkerInfo* markerAt(int row) const;  // rows from 1

  // Click: the view jumps to the marker; double click or Enter: options.
  void myGrid1Click();
  void myGrid1DblClick();
  // "." deletes the marker of the current row.
  void deleteCurrent();
  // The smallest and largest frame of the selected rows' markers, for the
  // save command; nothing unless two rows or more are selected.
  std::optional<std::pair<uint32_t, uint32_t>> selectedRange() const;

  // Showing and closing register the window with the main window.
  std::function<void(QWidget* window, bool shown)> onShownChanged;
  // Opens the options window as a dialog (the main window decides how).
  std::function<void()> showOptions;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void fillRow(int row);

  ToscDrawWindow* view_;
  TMarkerOptionForm* options_;
  std::vector<TMarkerInfo*> rows_;
};
