// TSaveOptionsForm: what the save command writes. ConfigOnly saves the
// channel set of the channel table; otherwise the recording, spike-filtered
// (Filter), between the two markers selected in the marker list (Marker),
// or as text (AsTextFile). Compress is handed on; recordings are written
// uncompressed whatever it says.
//
//   form.prepare(markerList->selectedRange().has_value());
//   if (form.exec() == QDialog::Accepted) use(form.options());
#pragma once
#include <QDialog>

#include "app/filecommands.h"

class QCheckBox;
class QPushButton;

class TSaveOptionsForm : public QDialog {
  Q_OBJECT

 public:
  explicit TSaveOptionsForm(QWidget* parent = nullptr);

  QCheckBox *ConfigOnly, *Filter, *Marker, *Compress, *AsTextFile;
  QPushButton *BitBtn1, *BitBtn2;  // OK, Cancel

  // Before showing: every box but AsTextFile unticked, and whether the
  // marker list has a stretch selected (two or more rows).
  void prepare(bool twoMarkersSelected);
  SaveOptions options() const;

 private:
  void applyRules();  // ConfigOnly or Filter clicked
  bool twoMarkersSelected_ = false;
};
