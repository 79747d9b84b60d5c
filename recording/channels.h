// The per-channel records of a view. A TChannelRecord carries the channel's
// description and its drawing buffers, so a redraw allocates nothing.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TChFunction;  // a channel function attached to a channel

// Colours are 0x00BBGGRR, as the colour names give them.
using TColor = uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clGray = 0x808080;

// Columns the per-column tables cover: the plot is never wider.
constexpr int kMaxPlotColumns = 3001;
// Polyline points between two flushes, plus element 0 (the screen extremes).
constexpr int kMaxPolylinePoints = 10002;
constexpr int kPolylineFlushAt = 10000;

struct PolylinePoint {
  int32_t x = 0;
  int32_t y = 0;
};

struct TRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct TUnitsRecord {
  std::string Units = "В";         // up to 50 characters
  std::string ScaleText;           // up to 5 characters; function outputs only
  std::string ValueFormat = "0.00";
  int32_t Factor = 1;
  double LowValue = 0;
  double HighValue = 0;
};

// A time marker.
struct TMarkerInfo {
  TColor color = clSkyBlue;
  int32_t x = 0;          // x pixel on the last drawing
  int32_t number = 0;     // shown to the user
  uint32_t position = 0;  // frame index
  double time = 0;        // seconds
  uint8_t onScreen = 0;
  std::string text;       // UTF-8
};

// An amplitude marker, or one of the view-wide base markers A and B.
struct TMarkerAInfo {
  TColor color = 0;
  uint8_t channelId = 0;
  int32_t position = 0;   // x for vertical, raw level on a channel, y for horizontal
  int32_t value2 = 0;
  int32_t value3 = 0;
  std::string name;
  TRect hitRect;          // relative to the marker's point
  uint8_t hidden = 0;
  uint8_t orientation = 0;  // 1 = vertical line
};

struct TChannelRecord {
  TColor Color = clWhite;
  uint8_t Inverted = 0;
  int32_t ColYHigh = 0;
  int32_t ColYLow = 0;
  int32_t BandHeight = 0;
  int32_t TraceHeight = 0;
  int32_t MinValue = 0;  // hundredths, value at raw 255
  int32_t MaxValue = 0;  // hundredths, value at raw 0
  uint8_t CurRaw = 0;
  uint8_t ColRawMin = 0;
  uint8_t ColRawMax = 0;
  uint8_t ShowGrid = 1;
  std::vector<std::unique_ptr<TMarkerAInfo>> AmpMarkers;
  int32_t EdgeY = 0;
  TChFunction* Func = nullptr;
  uint8_t FuncState = 0;  // 0 none, 1 per-sample, 2 whole-screen
  // Owned units, or a function's output units while one is attached.
  TUnitsRecord* UnitsRec = nullptr;
  std::unique_ptr<TUnitsRecord> ownUnits;
  int32_t Divisions = 5;
  double Scale = 0;  // units per horizontal grid step; 0 = no grid
  int32_t PointCount = 0;
  // Points[0] holds the screen's extremes (x = largest y, y = smallest y).
  std::array<PolylinePoint, kMaxPolylinePoints> Points{};
  uint8_t RangeCode = 0;
  int32_t Id = 0;
  uint8_t FilterThreshold = 0;
  uint8_t FilterWidth = 4;
  int32_t TypeCode = 9;
  std::array<int32_t, 256> YLookup{};
  uint8_t RawAtMaxY = 0;
  uint8_t RawAtMinY = 0;
  std::array<int16_t, kMaxPlotColumns> ColY{};
  std::array<int32_t, kMaxPlotColumns> ColMax{};
  std::array<int32_t, kMaxPlotColumns> ColMin{};
  std::array<int32_t, kMaxPlotColumns> ColPoint{};
  int32_t BandTop = 0;
  int32_t BandBottom = 0;
  std::string Comment;  // UTF-8, up to 255 CP1251 bytes when stored
  uint8_t TraceMode = 0;
  uint8_t PulseMeasure = 0;
  uint8_t PulseLevel = 0;
  int32_t PulseLevelMode = 1;
  int32_t PulseEdges = 0x4C;
  uint8_t ShowDuration = 0;
  uint8_t ShowDuty = 0;
  uint8_t ShowFreq = 0;
  uint8_t ShowRpm = 0;
  long double Period = 0;
  long double Duty = 0;
  long double DurationU = 0;
  long double DurationD = 0;
  long double Frequency = 0;

  TChannelRecord() : ownUnits(std::make_unique<TUnitsRecord>()) { UnitsRec = ownUnits.get(); }
  // The channel's own units, also while UnitsRec shows a function's output:
  // what a recording written from the view stores.
  const TUnitsRecord* storedUnits() const { return ownUnits ? ownUnits.get() : UnitsRec; }

  // True for a channel with a byte in every frame: every channel of a
  // recording and every input line of a live set-up, whatever its id. Only
  // channels that a function computes take no byte.
  bool storedInFrame = false;
  bool isStored() const { return storedInFrame; }
  // YLookup for the current TraceHeight and Inverted.
  void rebuildYLookup();
};

// Value of raw byte r for a channel with the given limits (hundredths).
long double valueOfRaw(uint8_t raw, int32_t minValue, int32_t maxValue);
