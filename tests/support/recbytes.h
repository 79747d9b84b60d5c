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
