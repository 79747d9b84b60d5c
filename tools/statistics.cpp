#include "tools/statistics.h"

#include <algorithm>

#include "recording/formatfloat.h"
#include "view/drawpass.h"
#include "view/oscmodel.h"

std::pair<int32_t, int32_t> statisticsStretch(bool baseMarkersShown, int32_t marker1X, int32_t marker2X,
                                              int32_t xofs, int32_t infoPanelWidth, int32_t width) {
  if (baseMarkersShown) return {std::min(marker1X, marker2X), std::max(marker1X, marker2X)};
  return {xofs + infoPanelWidth, width - xofs};
}

std::vector<ChannelExtremes> channelStatistics(const OscModel& view, const DrawPass& pass, int32_t fromX,
                                               int32_t toX) {
  // The per-column tables are indexed from the plot's left edge.
  const int64_t plotLeft = pass.geometry().plotLeft;
  const int64_t drawnFirst = pass.framesDrawn() > 0 ? pass.firstColumn() : plotLeft;
  const int64_t drawnLast = pass.framesDrawn() > 0 ? pass.lastColumn() : plotLeft - 1;
  const int32_t first = int32_t(std::max<int64_t>(fromX, drawnFirst) - plotLeft);
  const int32_t last = int32_t(std::min<int64_t>({toX, drawnLast, plotLeft + kMaxPlotColumns - 1}) - plotLeft);
  std::vector<ChannelExtremes> table;
  for (int position = 0; position < view.ChannelCount(); ++position) {
    const TChannelRecord& ch = *view.ChannelAt(position);
    ChannelExtremes row;
    row.id = ch.Id;
    if (first <= last) {
      if (ch.isStored()) {
        // Per column the pass keeps the smallest and the largest raw code.
        int32_t smallest = 255, largest = 0;
        for (int32_t c = first; c <= last; ++c) {
          smallest = std::min(smallest, ch.ColMin[size_t(c)]);
          largest = std::max(largest, ch.ColMax[size_t(c)]);
        }
        // A larger code is a lower voltage, unless the channel is shown
        // inverted; the texts are ordered by their values.
        const long double atSmallest = ValueOfRaw(uint8_t(ch.Inverted ? 255 - smallest : smallest), ch.MinValue, ch.MaxValue);
        const long double atLargest = ValueOfRaw(uint8_t(ch.Inverted ? 255 - largest : largest), ch.MinValue, ch.MaxValue);
        const bool smallestIsHigh = atSmallest >= atLargest;
        row.minText = view.ValueTextOf(position, uint8_t(smallestIsHigh ? largest : smallest));
        row.maxText = view.ValueTextOf(position, uint8_t(smallestIsHigh ? smallest : largest));
      } else {
        // A computed channel keeps its value per column.
        int32_t low = ch.ColMax[size_t(first)], high = low;
        for (int32_t c = first; c <= last; ++c) {
          low = std::min(low, ch.ColMax[size_t(c)]);
          high = std::max(high, ch.ColMax[size_t(c)]);
        }
        const std::string format = ch.UnitsRec ? ch.UnitsRec->ValueFormat : "0.00";
        row.minText = formatFloat(format, low);
        row.maxText = formatFloat(format, high);
      }
    }
    table.push_back(row);
  }
  return table;
}
