#include "tools/statistics.h"

#include <algorithm>

#include "recording/formatfloat.h"
#include "functions/chfunction.h"
#include "view/drawpass.h"
#include "view/oscmodel.h"

std::pair<int32_t, int32_t> statisticsStretch(bool baseMarkersShown, int32_t marker1X, int32_t marker2X,
                                              int32_t xofs, int32_t infoPanelWidth, int32_t width) {
  if (baseMarkersShown) return {std::min(marker1X, marker2X), std::max(marker1X, marker2X)};
  return {xofs + infoPanelWidth, width - xofs};
}

namespace {

// The lowest and highest value of the channel at `position` over the plot
// columns first..last, as the pointer readout reads a column.
void extremesOf(const OscModel& view, int position, int32_t first, int32_t last, ChannelExtremes& row) {
  const TChannelRecord& ch = *view.channelAt(position);
  const std::string format = ch.UnitsRec ? ch.UnitsRec->ValueFormat : "0.00";
  if (ch.Func || !ch.isStored()) {
    // A function keeps a value column; what it stands for is the function's.
    double low = 0, high = 0;
    for (int32_t c = first; c <= last; ++c) {
      const int32_t stored = ch.ColMax[size_t(c)];
      const double v = ch.Func ? ch.Func->valueOfColumn(stored) : double(ch.Inverted ? 255 - stored : stored);
      if (c == first || v < low) low = v;
      if (c == first || v > high) high = v;
    }
    row.minText = formatFloat(format, low);
    row.maxText = formatFloat(format, high);
    return;
  }
  // Per column the pass keeps the smallest and the largest raw code. A
  // larger code is a lower voltage, unless the channel is shown inverted:
  // the texts are ordered by their values.
  int32_t smallest = 255, largest = 0;
  for (int32_t c = first; c <= last; ++c) {
    smallest = std::min(smallest, ch.ColMin[size_t(c)]);
    largest = std::max(largest, ch.ColMax[size_t(c)]);
  }
  const bool smallestIsHigh = view.valueAt(position, uint8_t(smallest)) >= view.valueAt(position, uint8_t(largest));
  row.minText = view.valueTextOf(position, uint8_t(smallestIsHigh ? largest : smallest));
  row.maxText = view.valueTextOf(position, uint8_t(smallestIsHigh ? smallest : largest));
}

}  // namespace

std::vector<ChannelExtremes> channelStatistics(const OscModel& view, const DrawPass& pass, int32_t fromX,
                                               int32_t toX) {
  // The per-column tables are indexed from the plot's left edge.
  const int64_t plotLeft = pass.geometry().plotLeft;
  const int64_t drawnFirst = pass.framesDrawn() > 0 ? pass.firstColumn() : plotLeft;
  const int64_t drawnLast = pass.framesDrawn() > 0 ? pass.lastColumn() : plotLeft - 1;
  const int32_t first = int32_t(std::max<int64_t>(fromX, drawnFirst) - plotLeft);
  const int32_t last = int32_t(std::min<int64_t>({toX, drawnLast, plotLeft + kMaxPlotColumns - 1}) - plotLeft);
  std::vector<ChannelExtremes> table;
  for (int position = 0; position < view.channelCount(); ++position) {
    const TChannelRecord& ch = *view.channelAt(position);
    ChannelExtremes row;
    row.id = ch.Id;
    if (first <= last) extremesOf(view, position, first, last, row);
    table.push_back(row);
  }
  return table;
}
