// Each input line's current raw code, as the live voltmeter and the
// calibration window read it. After a re-initialisation the instrument
// streams every input (the word 0xFF01); one block of that stream, taken
// apart by its scan table, gives every line's samples, and their mean is
// the line's reading.
#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include "acquisition/samplesource.h"

struct LineCodes {
  std::array<bool, kInputLines> seen{};      // the block held samples of the line
  std::array<uint8_t, kInputLines> code{};   // their mean, rounded (ties to even)
};

// The readings of a block whose bytes the table describes (entry 1 = the
// block's first byte).
LineCodes lineCodesOfBlock(const uint8_t* block, int bytes, const ScanTable& table);
// The scan table of the all-inputs stream.
const ScanTable& allInputsScanTable();
// Reads one block of the all-inputs stream from the instrument; nothing
// when no data came or the read failed.
std::optional<LineCodes> readLineCodes(TAT89DriverLoader& source);
