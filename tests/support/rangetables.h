// A small range table for the calibration tests: 0..15 V on every line,
// 0..150 V on lines 1 and 2 only.
#pragma once
#include "tools/calibration.h"

inline RangeDescriptors twoRanges(uint16_t version = kCalibratedVersion) {
  RangeDescriptors t;
  t.version = version;
  t.count = 2;
  t.bottoms = {0, 0};
  t.tops = {1500, 15000};
  for (int line = 0; line < kInputLines; ++line) t.availability[0][size_t(line)] = 1;
  t.availability[1][0] = t.availability[1][1] = 1;
  return t;
}
