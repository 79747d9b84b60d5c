// Little-endian fields. Every read of a file goes through these, so the byte
// order and the bounds are decided in one place.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace le {

inline uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t u32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline int32_t i32(const uint8_t* p) { return int32_t(u32(p)); }
inline uint64_t u64(const uint8_t* p) { return uint64_t(u32(p)) | (uint64_t(u32(p + 4)) << 32); }
inline int64_t i64(const uint8_t* p) { return int64_t(u64(p)); }
// Writes v over four bytes in place (fixed-size headers built before their
// length is known).
inline void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline double f64(const uint8_t* p) {
  uint64_t bits = u64(p);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Appends little-endian fields to a byte vector.
class Writer {
 public:
  void u8(uint8_t v) { bytes_.push_back(v); }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
  }
  void i32(int32_t v) { u32(uint32_t(v)); }
  void u64(uint64_t v) {
    u32(uint32_t(v));
    u32(uint32_t(v >> 32));
  }
  void i64(int64_t v) { u64(uint64_t(v)); }
  void f64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    u64(bits);
  }
  void raw(const void* data, size_t size) {
    auto p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
  }
  // One length byte and at most 255 bytes of text; longer texts are cut.
  void shortText(const std::string& text, size_t maxBytes = 255) {
    size_t n = text.size() < maxBytes ? text.size() : maxBytes;
    u8(uint8_t(n));
    raw(text.data(), n);
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace le
