// Reading the fields of our small files (names catalogue, configuration
// files, configuration base) front to back. Every bound is checked here and
// nowhere else: a field the bytes cannot hold throws ShortRead naming it,
// and the caller turns that into its own message.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "recording/cp1251.h"
#include "recording/lebytes.h"

class ShortRead : public std::runtime_error {
 public:
  explicit ShortRead(const char* field) : std::runtime_error(field) {}
  const char* field() const { return what(); }
};

class ByteCursor {
 public:
  explicit ByteCursor(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

  uint8_t u8(const char* field) {
    need(1, field);
    return bytes_[pos_++];
  }
  uint16_t u16(const char* field) {
    need(2, field);
    const uint16_t v = le::u16(bytes_.data() + pos_);
    pos_ += 2;
    return v;
  }
  int32_t i32(const char* field) {
    need(4, field);
    const int32_t v = le::i32(bytes_.data() + pos_);
    pos_ += 4;
    return v;
  }
  double f64(const char* field) {
    need(8, field);
    const double v = le::f64(bytes_.data() + pos_);
    pos_ += 8;
    return v;
  }
  // `count` bytes as they are.
  std::string raw(size_t count, const char* field) {
    need(count, field);
    std::string bytes(reinterpret_cast<const char*>(bytes_.data() + pos_), count);
    pos_ += count;
    return bytes;
  }
  // A short string: one length byte and that many CP1251 bytes, as UTF-8.
  std::string shortText(const char* field) {
    const size_t length = u8(field);
    return cp1251::toUtf8(raw(length, field));
  }
  size_t remaining() const { return bytes_.size() - pos_; }

 private:
  void need(size_t count, const char* field) const {
    if (remaining() < count) throw ShortRead(field);
  }
  const std::vector<uint8_t>& bytes_;
  size_t pos_ = 0;
};
