// The channel table myGrid1 without the widget: which input lines take part,
// their names and type codes, ranges and comments, and the commands of the
// channels page. It works on the grid's cells, so the oscilloscope, the
// channel-set writer and the tests read the same values the user sees.
//
//   column   text           value
//   0        -              enable flag (1 = the line takes part)
//   1        channel name   type code of the names-list entry it came from
//   2        -              index of the input range
//   3        -              -        (never read or written)
//   4        comment        -
//
// Rows 1..8 are input lines 1..8; row 0 is the header. Every change goes
// through the cells, whose OnChange repaints the widget at once.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/inputlines.h"
#include "acquisition/ranges.h"
#include "common/gridcells.h"
#include "app/namelist.h"
#include "recording/channels.h"

class OscModel;

// A line of a channel-set file as the reader reports it (UTF-8 texts).
struct ChannelSetLine {
  int line = 0;
  std::string name;
  int range = 0;
  std::string comment;
  int32_t type = 9;
};

constexpr int kColEnable = 0;
constexpr int kColName = 1;
constexpr int kColRange = 2;
constexpr int kColSpare = 3;
constexpr int kColComment = 4;
constexpr int kChannelTableCols = 5;
constexpr int kChannelTableRows = 1 + kInputLines;

class ChannelTableModel : public InputLines {
 public:
  explicit ChannelTableModel(GridCells& cells, const RangeDescriptors& ranges = RangeTable);

  // What the main window does when it is created: every value below the
  // header 0, no line enabled, every line on range 0.
  void init();

  // --- What other parts read, for input line n = 1..8 ---
  bool enabled(int n) const override { return cells_.Value(kColEnable, n) == 1; }
  const std::string& name(int n) const override { return cells_.Text(kColName, n); }
  int32_t type(int n) const override { return cells_.Value(kColName, n); }
  int range(int n) const override { return cells_.Value(kColRange, n); }
  const std::string& comment(int n) const override { return cells_.Text(kColComment, n); }
  bool anyEnabled() const;
  // "" for a range value beyond the filled captions.
  std::string rangeCaptionOf(int n) const;

  // --- Edits from other windows ---
  void setName(int n, const std::string& name) { cells_.SetText(kColName, n, name); }
  // A whole line at once (a set-up made by the program), then the commands
  // follow the lines as after a double click.
  void setLine(int n, bool enabled, const std::string& name, int32_t type, int range, const std::string& comment);
  // Every line on a range it may use: a line whose range the range table
  // does not offer it takes its first usable one (after an instrument
  // came).
  void fitRangesToTable();

  // --- The page's commands ---
  // Double click on (col, row): toggles the line (column 0) or steps to the
  // next range the line may use (column 2), then updates the record commands.
  void dblClick(int col, int row);
  // Space in columns 0 and 2 acts as a double click; true when it was used.
  bool keyDown(int key, int col, int row);
  // The current row changed: the channel labels follow it.
  void click(int row);
  // The edit button of a name cell: pick from the names list.
  void editButtonClick(int row);
  // All on / all off (BitBtn3): every line gets Tag, then the commands are
  // updated as a double click updates them.
  void allOnOff();
  // Apply (ApplyChanges): names and types go to the recorder's channels. A
  // line without a name leaves its channel as it is.
  void apply(OscModel& recorder) const;
  // A channel set read from a file becomes the table: its input lines are
  // enabled with their names, types, ranges and comments, every other line
  // is off; the commands follow.
  void takeChannelSet(const std::vector<ChannelSetLine>& lines);

  // Rebuilds RangeCaptions from the range table (after it was filled).
  void updateRangeCaptions() { RangeCaptions = buildRangeCaptions(ranges_); }

  std::array<std::string, kMaxRanges> RangeCaptions;
  // What allOnOff sets next: 0 (all off) while every line is on, else 1
  // (all on), so that the first press on a table with lines off switches
  // them on.
  int Tag = 1;

  // --- Hooks to the main window ---
  // SaveChCfgAction: enabled while any line is enabled.
  std::function<void(bool enabled)> setSaveChCfgEnabled;
  // BitBtn1 and SpeedButton20: enabled while any line is enabled.
  std::function<void(bool enabled)> setRecordCommandsEnabled;
  // Label11..Label18: the colour of each, index 0 = Label11.
  std::function<void(const std::array<TColor, kInputLines>& colors)> setChannelLabelColors;
  // Shows the names list modally; the chosen entry, or nothing on Cancel.
  std::function<std::optional<NameEntry>()> showNamesList;
  // BitBtn3's caption follows Tag: what the next press does.
  std::function<void(int tag)> showAllOnOffTag;

 private:
  static bool isLine(int row) { return row >= 1 && row <= kInputLines; }
  void toggleLine(int row);
  bool stepRange(int row);  // false when the table has no ranges
  void updateRecordCommands();
  void updateSaveChCfg() const;
  void updateAllOnOffTag();

  GridCells& cells_;
  const RangeDescriptors& ranges_;
};
