// Builds recording files byte by byte in tests, independently of the
// program's own header writer, so that a mistake in one cannot hide in the
// other.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class RecBytes {
 public:
  RecBytes& u8(uint8_t v) { bytes.push_back(v); return *this; }
  RecBytes& i32(int32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    return *this;
  }
  RecBytes& i64(int64_t v) {
    for (int i = 0; i < 8; ++i) bytes.push_back(uint8_t(uint64_t(v) >> (8 * i)));
    return *this;
  }
  RecBytes& f64(double v) {
    int64_t bits;
    std::memcpy(&bits, &v, 8);
    return i64(bits);
  }
  RecBytes& text(const std::string& s) {
    u8(uint8_t(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  RecBytes& raw(const std::vector<uint8_t>& data) {
    bytes.insert(bytes.end(), data.begin(), data.end());
    return *this;
  }
  RecBytes& fill(size_t count, uint8_t v) {
    bytes.insert(bytes.end(), count, v);
    return *this;
  }
  // A descriptor with the fields the version stores.
  RecBytes& descriptor(int version, uint8_t id, const std::string& name, uint8_t range,
                       int32_t minValue, int32_t maxValue, int32_t type, const std::string& comment,
                       const std::string& units = "V", double scale = 1, uint8_t traceMode = 0) {
    u8(id).text(name).u8(range);
    if (version > 200) i32(minValue).i32(maxValue);
    if (version == 100 || version == 200 || version >= 230) i32(type);
    if (version >= 240) u8(0).u8(traceMode).text(units).f64(scale);
    return text(comment);
  }
  RecBytes& marker(uint32_t color, int32_t number, uint32_t position, double time, const std::string& t) {
    i32(int32_t(color)).i32(0).i32(number).i32(int32_t(position)).f64(time).u8(0);
    i32(int32_t(t.size()));
    bytes.insert(bytes.end(), t.begin(), t.end());
    return *this;
  }
  std::vector<uint8_t> bytes;
};

// A whole uncompressed recording described by a few fields; the byte of
// stored channel k in frame f is specByte(f, k).
struct RecordingSpec {
  int version = 240;               // 0..240, or 250 (channel count in its own byte)
  std::vector<uint8_t> ids = {1};  // one stored channel per id, in frame order
  std::vector<uint8_t> rangeCodes = {};  // per channel; 1 when missing
  uint32_t frames = 0;
  int32_t ratePerChannel = 1000;
  int32_t framesPerBlock = 100000;  // versions 0 and 100: frames between rate prefixes
  std::vector<uint32_t> markers = {};  // frame positions (versions 220 and above)
};

inline uint8_t specByte(uint64_t frame, int k) { return uint8_t(frame * 7 + uint64_t(k) * 31 + frame / 256); }

inline std::vector<uint8_t> buildRecording(const RecordingSpec& s) {
  const int n = int(s.ids.size());
  RecBytes b;
  if (s.version >= 250)
    b.u8(uint8_t(s.version)).i32(s.version).u8(uint8_t(n)).i32(0);
  else
    b.u8(uint8_t(s.version + n));
  for (int k = 0; k < n; ++k) {
    const uint8_t range = size_t(k) < s.rangeCodes.size() ? s.rangeCodes[size_t(k)] : 1;
    b.descriptor(s.version, s.ids[size_t(k)], "c" + std::to_string(k), range, 0, 1500, 9, "");
  }
  if (s.version >= 220) {
    b.u8(uint8_t(s.markers.size()));
    for (size_t i = 0; i < s.markers.size(); ++i)
      b.marker(0xF0CAA6, int32_t(i + 1), s.markers[i], double(s.markers[i]) / s.ratePerChannel, "m");
  }
  b.i32(s.framesPerBlock).i32(int32_t(s.frames));
  if (s.version > 100) b.i32(s.ratePerChannel * n);
  for (uint32_t f = 0; f < s.frames; ++f) {
    if (s.version <= 100 && f % uint32_t(s.framesPerBlock) == 0) b.i32(s.ratePerChannel);
    for (int k = 0; k < n; ++k) b.u8(specByte(f, k));
  }
  return b.bytes;
}
