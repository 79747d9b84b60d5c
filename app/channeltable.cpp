#include "app/channeltable.h"

#include <algorithm>
#include <cctype>

#include "view/oscmodel.h"

namespace {

bool isBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

}  // namespace

ChannelTableModel::ChannelTableModel(GridCells& cells, const RangeDescriptors& ranges) : cells_(cells), ranges_(ranges) {
  if (cells_.ColCount() < kChannelTableCols) cells_.setColCount(kChannelTableCols);
  if (cells_.RowCount() < kChannelTableRows) cells_.SetRowCount(kChannelTableRows);
}

void ChannelTableModel::init() {
  for (int row = 1; row < cells_.RowCount(); ++row)
    for (int col = 0; col < cells_.ColCount(); ++col) cells_.SetValue(col, row, 0);
  for (int n = 1; n <= kInputLines; ++n) {
    cells_.SetValue(kColEnable, n, 0);
    cells_.SetValue(kColRange, n, 0);
  }
  updateAllOnOffTag();
}

bool ChannelTableModel::anyEnabled() const {
  for (int n = 1; n <= kInputLines; ++n)
    if (enabled(n)) return true;
  return false;
}

std::string ChannelTableModel::rangeCaptionOf(int n) const {
  const int index = range(n);
  return index >= 0 && index < kMaxRanges ? RangeCaptions[size_t(index)] : std::string();
}

void ChannelTableModel::dblClick(int col, int row) {
  if (col == kColEnable && isLine(row)) {
    toggleLine(row);
  } else if (col == kColRange && isLine(row)) {
    // Without ranges there is nothing to choose, and the record commands
    // are left exactly as they were.
    if (!stepRange(row)) return;
  }
  updateRecordCommands();
}

void ChannelTableModel::toggleLine(int row) {
  cells_.SetValue(kColEnable, row, cells_.Value(kColEnable, row) == 0 ? 1 : 0);
  updateSaveChCfg();
}

void ChannelTableModel::updateSaveChCfg() const {
  // A channel set without channels cannot be saved.
  if (setSaveChCfgEnabled) setSaveChCfgEnabled(anyEnabled());
}

bool ChannelTableModel::stepRange(int row) {
  const int count = std::min<int>(ranges_.count, kMaxRanges);
  if (count == 0) return false;
  // The next range the line may use, wrapping once round the table; the
  // current range itself is the last candidate, so a line with one usable
  // range stays on it.
  int candidate = range(row) + 1;
  for (int tried = 0; tried < count; ++tried, ++candidate) {
    if (candidate >= count || candidate < 0) candidate = 0;
    if (ranges_.available(candidate, row)) {
      cells_.SetValue(kColRange, row, candidate);
      break;
    }
  }
  return true;
}

void ChannelTableModel::updateRecordCommands() {
  if (setRecordCommandsEnabled) setRecordCommandsEnabled(anyEnabled());
  updateAllOnOffTag();
}

void ChannelTableModel::updateAllOnOffTag() {
  bool allOn = true;
  for (int n = 1; n <= kInputLines; ++n) allOn = allOn && enabled(n);
  Tag = allOn ? 0 : 1;
  if (showAllOnOffTag) showAllOnOffTag(Tag);
}

void ChannelTableModel::setLine(int n, bool enabled, const std::string& name, int32_t type, int range,
                                const std::string& comment) {
  if (!isLine(n)) return;
  cells_.SetValue(kColEnable, n, enabled ? 1 : 0);
  cells_.SetText(kColName, n, name);
  cells_.SetValue(kColName, n, type);
  cells_.SetValue(kColRange, n, range);
  cells_.SetText(kColComment, n, comment);
  updateSaveChCfg();
  updateRecordCommands();
}

void ChannelTableModel::fitRangesToTable() {
  const int count = std::min<int>(ranges_.count, kMaxRanges);
  for (int n = 1; n <= kInputLines; ++n) {
    if (count == 0 || ranges_.available(range(n), n)) continue;
    for (int candidate = 0; candidate < count; ++candidate)
      if (ranges_.available(candidate, n)) {
        cells_.SetValue(kColRange, n, candidate);
        break;
      }
  }
}

bool ChannelTableModel::keyDown(int key, int col, int row) {
  constexpr int kSpace = 32;
  if (key != kSpace || (col != kColEnable && col != kColRange)) return false;
  dblClick(col, row);
  return true;
}

void ChannelTableModel::click(int row) {
  std::array<TColor, kInputLines> colors;
  colors.fill(clLime);
  if (isLine(row)) colors[size_t(row - 1)] = clFuchsia;
  if (setChannelLabelColors) setChannelLabelColors(colors);
}

void ChannelTableModel::editButtonClick(int row) {
  if (!showNamesList || !isLine(row)) return;
  const std::optional<NameEntry> chosen = showNamesList();
  if (!chosen) return;
  cells_.SetText(kColName, row, chosen->name);
  cells_.SetValue(kColName, row, chosen->type);
}

void ChannelTableModel::allOnOff() {
  updateAllOnOffTag();  // the lines may have changed since the caption was set
  for (int n = 1; n <= kInputLines; ++n) cells_.SetValue(kColEnable, n, Tag);
  updateSaveChCfg();
  updateRecordCommands();
}

void ChannelTableModel::apply(OscModel& recorder) const {
  for (int n = 1; n <= kInputLines; ++n) {
    // An empty row is no order to wipe the name the recording carries.
    if (!recorder.channelById(n) || isBlank(name(n))) continue;
    recorder.renameId(n, name(n));
    for (auto& line : recorder.Channels)
      if (line.rec->Id == n) line.rec->TypeCode = type(n);
  }
  recorder.redraw();
}

void ChannelTableModel::takeChannelSet(const std::vector<ChannelSetLine>& lines) {
  for (int n = 1; n <= kInputLines; ++n) cells_.SetValue(kColEnable, n, 0);
  for (const ChannelSetLine& l : lines) {
    if (!isLine(l.line)) continue;
    cells_.SetValue(kColEnable, l.line, 1);
    cells_.SetText(kColName, l.line, l.name);
    cells_.SetValue(kColName, l.line, l.type);
    cells_.SetValue(kColRange, l.line, l.range);
    cells_.SetText(kColComment, l.line, l.comment);
  }
  updateSaveChCfg();
  updateRecordCommands();
}
