/*
 * Implements the sum and product of two channels on top of the per-column tables the pass left for
 * A and B. The constructor and SetParamText pick the channel ids. setUpScale turns A's and B's
 * limits into the output's scale through the subclass's scaleOf. DrawScreen then reads each
 * column's largest and smallest codes, turns them into values, joins them with the subclass's
 * combine and writes the output's columns and polyline. DrawScreen does nothing unless setUpScale
 * succeeds.
 */
#include "functions/channelmath.h"

#include <algorithm>
#include <cmath>

#include "functions/channelfunctions.h"
#include "functions/scangeometry.h"
#include "view/oscmodel.h"

ChannelMathFunction::ChannelMathFunction(ChannelFunctions& view) : TChFunction(view) {
  OutUnits.ValueFormat = "0.00";
  OutUnits.Factor = 1;
  const OscModel& model = Model();
  // With exactly two channels, A and B default to them; otherwise both stay 0 and setUpScale fails
  // until ids are entered.
  if (model.channelCount() == 2) {
    channelA = model.Channels[0].rec->Id;
    channelB = model.Channels[1].rec->Id;
  }
  addParam("Канал А");
  addParam("Канал В");
}

void ChannelMathFunction::SetParamText(TChFuncParam* param, const std::string& text) {
  const int32_t n = paramInteger(text);
  // A zero or negative id leaves the previous choice, and a text that is not an integer throws
  // from paramInteger before anything changes.
  if (n > 0) {
    if (paramIndex(param) == 0) channelA = n;
    if (paramIndex(param) == 1) channelB = n;
  }
  // The result is not checked, so the channel is redrawn even while A or B names no channel.
  setUpScale();
  View->redrawSelectedChannel();
}

void ChannelMathFunction::GetParamText(TChFuncParam* param, std::string& text) {
  const int index = paramIndex(param);
  if (index < 0) return;
  const int32_t id = index == 0 ? channelA : channelB;
  // An unchosen id (0) shows as an empty text.
  text = id >= 1 ? std::to_string(id) : std::string();
}

bool ChannelMathFunction::setUpScale() {
  const OscModel& model = Model();
  const TChannelRecord* a = channelA > 0 ? model.channelById(channelA) : nullptr;
  const TChannelRecord* b = channelB > 0 ? model.channelById(channelB) : nullptr;
  if (!a || !b) return false;
  // Only A's units are used, cut to at most 50 characters; B's units are not consulted.
  if (a->UnitsRec) OutUnits.Units = a->UnitsRec->Units.substr(0, 50);
  long double low = 0, high = 0;
  scaleOf(a->MinValue, a->MaxValue, b->MinValue, b->MaxValue, low, high);
  OutUnits.LowValue = double(low);
  OutUnits.HighValue = double(high);
  // A computed channel shows the scale's limits; a recorded channel keeps
  // its own, which a recording written from the view stores.
  if (OutChannel && !OutChannel->isStored()) {
    OutChannel->MinValue = roundEven(low);
    OutChannel->MaxValue = roundEven(high);
  }
  return true;
}

double ChannelMathFunction::valueOfColumn(int32_t stored) const {
  // Maps a stored code 0..255 linearly onto LowValue..HighValue, then divides by 100 because the
  // scale is in hundredths: with Low 0, High 1000 and stored 51, the result is (0 + 0.2 × 1000) /
  // 100 = 2.
  return (OutUnits.LowValue + stored / 255.0 * (OutUnits.HighValue - OutUnits.LowValue)) / 100;
}

void ChannelMathFunction::DrawScreen() {
  if (!OutChannel || !setUpScale()) return;
  OscModel& model = Model();
  const int positionA = model.positionOfId(channelA), positionB = model.positionOfId(channelB);
  const TChannelRecord* a = model.channelAt(positionA);
  const TChannelRecord* b = model.channelAt(positionB);
  if (!a || !b) return;
  TChannelRecord& out = *OutChannel;
  out.ShowGrid = (a->ShowGrid || b->ShowGrid) ? 1 : 0;
  const long double low = OutUnits.LowValue, span = OutUnits.HighValue - OutUnits.LowValue;
  // d is the band's height in pixels; a place of 1 lands on DrawRect.Top and a place of 0 on
  // DrawRect.Bottom.
  const int32_t d = DrawRect.Bottom - DrawRect.Top;
  // The place of two codes' result on the output's scale, 0..1.
  auto place = [&](int32_t codeA, int32_t codeB) -> long double {
    // Codes are clamped to 0..255 before the byte cast, and values are scaled by 100 to match the
    // scale's hundredths; a zero span puts every column at the bottom.
    const long double va = model.valueAt(positionA, uint8_t(std::clamp(codeA, 0, 255))) * 100;
    const long double vb = model.valueAt(positionB, uint8_t(std::clamp(codeB, 0, 255))) * 100;
    if (span == 0) return 0;
    return std::clamp<long double>((combine(va, vb) - low) / span, 0, 1);
  };
  out.PointCount = 0;
  auto addPoint = [&out](int32_t x, int32_t y) {
    // Points are stored from index 1, and once the next index would reach kMaxPolylinePoints the
    // rest of the points are dropped.
    if (out.PointCount + 1 >= kMaxPolylinePoints) return;
    out.Points[size_t(++out.PointCount)] = {x, y};
  };
  for (int32_t x = DrawRect.Left; x <= DrawRect.Right; ++x) {
    const size_t rel = size_t(x - DrawRect.Left);
    // Columns past kMaxPlotColumns are neither computed nor drawn.
    if (rel >= size_t(kMaxPlotColumns)) break;
    // Both results before writing: the output may be A or B itself.
    const long double top = place(a->ColMax[rel], b->ColMax[rel]);
    // Only A's column decides whether there is a spread; when A's smallest and largest codes
    // match, B's smallest code is ignored and the column gets one point.
    const bool spread = a->ColMin[rel] != a->ColMax[rel];
    const long double bottom = spread ? place(a->ColMin[rel], b->ColMin[rel]) : top;
    // For example, top 0.4 gives ColMax 102 and, with d 100, y = Bottom − 40.
    out.ColMax[rel] = roundEven(255 * top);
    out.ColMin[rel] = roundEven(255 * bottom);
    const int32_t y = DrawRect.Bottom - roundEven(d * top);
    out.ColY[rel] = int16_t(y);
    addPoint(x, y);
    if (spread) addPoint(x, DrawRect.Bottom - roundEven(d * bottom));
  }
  // Drawn only when there is a canvas and at least two points, in the colour of A's position, or
  // of position 0 when A is not found.
  if (Canvas && out.PointCount > 1)
    Canvas->Polyline(&out.Points[1], out.PointCount, model.positionColor(std::max(0, positionA)));
  out.PointCount = 0;
}

void TChFunctionAplusB::scaleOf(long double minA, long double maxA, long double minB, long double maxB,
                                long double& low, long double& high) const {
  // For example, A 0..500 and B −100..200 give a scale of −100..700.
  high = maxA + maxB;
  low = minA + minB;
}

void TChFunctionAmulB::scaleOf(long double minA, long double maxA, long double minB, long double maxB,
                               long double& low, long double& high) const {
  // The product is taken in hundredths: A 0..500 and B 0..200 give a scale from 0 to 500 × 200 /
  // 100 = 1000.
  high = maxA * maxB / 100;
  low = minA * minB / 100;
  // Two negative minima multiply to a positive number, which is then negated: −200 and −300 give
  // 600, and low becomes −600.
  if (minA < 0 && minB < 0) low = -low;
}
