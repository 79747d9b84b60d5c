#include "acquisition/voltmeter.h"

#include <vector>

#include "recording/rounding.h"

LineCodes lineCodesOfBlock(const uint8_t* block, int bytes, const ScanTable& table) {
  std::array<int64_t, kInputLines> sums{};
  std::array<int64_t, kInputLines> counts{};
  for (int i = 0; i < bytes; ++i) {
    const size_t line = table.ScanChannel[size_t(i) % kScanTableEntries];
    if (line >= size_t(kInputLines)) continue;
    sums[line] += block[i];
    ++counts[line];
  }
  LineCodes codes;
  for (size_t line = 0; line < size_t(kInputLines); ++line) {
    if (counts[line] == 0) continue;
    codes.seen[line] = true;
    codes.code[line] = uint8_t(divRoundHalfEven(sums[line], counts[line]));
  }
  return codes;
}

const ScanTable& allInputsScanTable() {
  static const ScanTable table = [] {
    std::array<bool, kInputLines> all;
    all.fill(true);
    return makeScanTable(all, {});
  }();
  return table;
}

std::optional<LineCodes> readLineCodes(TAT89DriverLoader& source) {
  std::vector<uint8_t> block(static_cast<size_t>(kDeviceBlockSize));
  const int got = source.readDevice(block.data(), int(block.size()), uint8_t(kInputLines), 0);
  if (got <= 0) return std::nullopt;
  return lineCodesOfBlock(block.data(), got, allInputsScanTable());
}
