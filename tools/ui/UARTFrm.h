// TUARTFOrm, the serial line window: the TxD and RxD channels with their
// level markers, the bit rate (typed or measured), the frames decoded into
// the grid with the pauses between them, a frame shown between the view's
// base markers, and the bytes exported as text. The decoding itself is
// tools/uartdecode.h; this window reads its settings and fills the grid.
#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include "tools/uartdecode.h"
#include "view/multicast.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QToolButton;
class ToscDrawWindow;
struct TMarkerAInfo;

class TUARTFOrm : public QWidget {
  Q_OBJECT

 public:
  explicit TUARTFOrm(ToscDrawWindow* view, QWidget* parent = nullptr);

  QComboBox* ComboBox1;  // TxD channel
  QComboBox* ComboBox2;  // RxD channel
  QComboBox* ComboBox3;  // bit rate
  QSpinBox* BitCntBox;
  QGroupBox* RadioGroup1;  // start: the recording's, or base marker A
  QGroupBox* RadioGroup2;  // end: the recording's, or base marker B
  QRadioButton *RadioGroup1Item0, *RadioGroup1Item1, *RadioGroup2Item0, *RadioGroup2Item1;
  QCheckBox* CheckBox1;  // list pauses
  QLineEdit* Edit1;      // export: pause threshold, ms
  QLineEdit* Edit2;      // export: bytes per line
  QCheckBox* CheckBox3;  // export: write pause lengths
  QTableWidget* myGrid1;
  QProgressBar* ProgressBar1;
  QPushButton *Button1, *Button2, *Button3;
  QToolButton* SpeedButton1;
  QTabWidget* AdvPageControl1;

  // The levels (raw codes) of the two lines, kept while no marker shows them.
  uint8_t txdLevel = 50;
  uint8_t rxdLevel = 50;
  TMarkerAInfo* txdMarker = nullptr;
  TMarkerAInfo* rxdMarker = nullptr;

  // A new recording in the view: the markers went with its channels.
  void refresh();
  void ComboBox1Change();
  void ComboBox2Change();
  void SpeedButton1Click();  // measure the bit rate
  void Button1Click();       // decode
  void Button2Click();       // show the current row's frame between the base markers
  void Button3Click();       // export

  // The rows of the grid (the frames and pauses of the last decoding).
  const std::vector<UartRow>& rows() const { return rows_; }

  // Messages and the export file's name; tests replace them.
  std::function<void(const QString& text)> showMessage;
  std::function<QString()> chooseExportFile;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildControls();
  void fillChannelBoxes();
  void forgetMarkers(bool removeFromView);
  void chooseLine(int line);
  uint8_t lineLevel(int line) const;
  int lineChannel(int line) const;  // list position, -1 for "нет"
  bool span(uint32_t& from, uint32_t& to) const;
  bool readSettings(UartSettings& settings);
  void fillGrid();
  void copyMarkerLevels();

  // The view outlives the window in the program; the guard keeps a late
  // hide at shutdown from following a view already gone.
  QPointer<ToscDrawWindow> view_;
  Multicast<>::Connection markerMoved_ = 0;
  std::vector<UartRow> rows_;
  bool decoding_ = false;
};
