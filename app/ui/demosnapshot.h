// What the guided demonstration changes in the program, taken before the
// tour and put back after it, however it ended: the window's place and
// page, the settings pages and the motor tester's values, the channel
// table and the range table, the oscilloscope's and the motor tester's
// controls, and the recorder: the recording that was open, where it stood,
// its time base, channel layout, channel functions and time markers (the
// tour opens recordings of its own there).
#pragma once
#include <QByteArray>
#include <QRect>
#include <QString>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "acquisition/ranges.h"
#include "app/configfile.h"
#include "app/recorderrules.h"
#include "recording/channels.h"

class QObject;
class QTemporaryDir;
class TForm1;

class TourSnapshot {
 public:
  TourSnapshot();
  ~TourSnapshot();

  void take(TForm1& form);
  // `recorderReplaced`: the tour opened recordings of its own, so the
  // recorder gets its recording back.
  void restore(TForm1& form, bool recorderReplaced);

 private:
  struct Window {
    QRect geometry;
    int state = 0;
    int page = 0;
    QString title;
    QString statusTexts[4];
  };
  struct Cell {
    int col, row;
    std::string text;
    int32_t value;
  };
  struct Function {
    std::string entryName;
    int placementItem = 0;
    int sourceId = -1;
    std::vector<std::pair<std::string, std::string>> params;  // name, text
  };
  struct ChannelLayout {
    int id;
    int32_t band, trace, offsetA, offsetB;
    bool visible;
  };
  struct Recorder {
    QString path;  // empty: nothing was open
    int64_t position = 0;
    QString screenText, tickText;
    int selectedId = -1;
    bool grid = false;
    std::vector<ZoomHistory::Entry> history;
    std::vector<ChannelLayout> layout;
    std::vector<Function> functions;
    std::vector<TMarkerInfo> markers;
    bool saved = true;
  };
  struct Oscilloscope {
    ConfigPage fields;
    bool fromFile = false, meter = false, track = false, grid = false, centre = false;
    bool hadChannels = false;
  };
  struct Motor {
    bool syncVisible = false, fromFile = false, hadChannels = false;
    int syncChannel = 2;
  };

  void takeRecorder(TForm1& form);
  void restoreRecorder(TForm1& form);
  void restoreTables(TForm1& form);
  void restoreLivePages(TForm1& form);

  Window window_;
  std::unique_ptr<QTemporaryDir> settingsFolder_;  // the settings pages as stored at exit
  std::vector<Cell> channelTable_;
  int channelTableTag_ = 1;
  std::pair<int, int> currentCell_{0, 0};  // column, row (0: none)
  RangeDescriptors ranges_;
  Recorder recorder_;
  Oscilloscope osc_;
  Motor motor_;
  std::vector<std::pair<QObject*, bool>> enabled_;  // commands and whether they were enabled
  std::vector<std::pair<QObject*, bool>> shown_;    // tool windows and whether they were shown
};
