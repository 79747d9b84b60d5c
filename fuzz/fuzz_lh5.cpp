// libFuzzer target for the -lh5- codec. Every input is
//  - expanded as a unit into a buffer exactly as long as the unit claims
//    (up to 1 MB), so a write past the expansion is caught, and the streaming
//    expansion must agree with it byte for byte or fail alike;
//  - compressed and expanded again, which must give the input back.

#include "recording/lh5.h"
#include "recording/mystream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kMaxExpansion = 1 << 20;

// Returns false when the unit is corrupt.
bool ExpandAsBlock(const uint8_t* data, size_t size, std::vector<uint8_t>& out)
{
  int32_t claimed = -1;
  if (size >= 4) claimed = int32_t(uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24);
  out.assign(claimed >= 0 && size_t(claimed) <= kMaxExpansion ? size_t(claimed) : 0, 0);
  try {
    const int32_t n = decompressBlock(data, size, out.data(), claimed >= 0 && size_t(claimed) <= kMaxExpansion ? out.size() : kMaxExpansion);
    if (n != claimed) std::abort();
    return true;
  } catch (const ECorruptFile&) {
    return false;
  }
}

bool ExpandAsStream(const uint8_t* data, size_t size, std::vector<uint8_t>& out)
{
  std::vector<uint8_t> unit(data, data + size);
  out.assign(kMaxExpansion, 0);
  TMyMemoryStream source(unit.data(), int32_t(unit.size()));
  TMyMemoryStream dest(out.data(), int32_t(out.size()));
  dest.SetSize(0);
  try {
    const int32_t n = Decompress(source, dest);
    out.resize(size_t(n));
    return true;
  } catch (const ECorruptFile&) {
    return false;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  std::vector<uint8_t> asBlock, asStream;
  const bool blockOk = ExpandAsBlock(data, size, asBlock);
  const bool streamOk = ExpandAsStream(data, size, asStream);
  if (blockOk != streamOk || (blockOk && asBlock != asStream)) std::abort();

  const std::vector<uint8_t> unit = compressBlock(data, size);
  if (unit.size() > compressBound(size)) std::abort();
  std::vector<uint8_t> back(size);
  if (decompressBlock(unit.data(), unit.size(), back.data(), back.size()) != int32_t(size)) std::abort();
  if (size && std::memcmp(back.data(), data, size) != 0) std::abort();
  return 0;
}
