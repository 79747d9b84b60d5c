#include "recording/recformat.h"

VersionLayout layoutOf(int version) {
  VersionLayout layout{};
  layout.hasMinMax = version > 200;
  layout.hasTypeCode = version == 100 || version == 200 || version >= 230;
  layout.hasDisplay = version >= 240;
  layout.hasMarkers = version >= 220;
  layout.hasRatePrefix = version <= 100;
  layout.hasTotalRate = version > 100;
  return layout;
}

HeadByte decodeHeadByte(uint8_t h) {
  if (h <= 100) return {kVersion0, h};
  if (h <= 200) return {kVersion100, h - 100};
  if (h <= 210) return {kVersion200, h - 200};
  if (h <= 220) return {kVersion210, h - 210};
  if (h <= 230) return {kVersion220, h - 220};
  if (h <= 240) return {kVersion230, h - 230};
  if (h <= 249) return {kVersion240, h - 240};
  return {h, 0};
}

int maxChannelsOfVersion(int version) {
  switch (version) {
    case kVersion0:
    case kVersion100: return 100;
    case kVersion240: return 9;
    default: return version >= kVersion250 ? 255 : 10;
  }
}

bool defaultLimitsOfRange(uint8_t rangeCode, int32_t& minValue, int32_t& maxValue) {
  switch (rangeCode) {
    case 0: minValue = 0; maxValue = 320; return true;
    case 1: minValue = 0; maxValue = 1500; return true;
    case 2: minValue = 0; maxValue = 15000; return true;
    default: return false;
  }
}

bool typeWantsAverageTrace(int32_t typeCode) {
  switch (typeCode) {
    case 4: case 5: case 10: case 12: case 14: return true;
    default: return false;
  }
}
