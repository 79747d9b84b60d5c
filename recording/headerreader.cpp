#include "recording/headerreader.h"

#include <unistd.h>

#include <cstring>

#include "recording/lebytes.h"

namespace {
constexpr int64_t kWindowBytes = 64 * 1024;
}

void HeaderReader::fill(int64_t position) {
  window_.resize(kWindowBytes);
  windowStart_ = position;
  ssize_t got = pread(fd_, window_.data(), window_.size(), position);
  window_.resize(got > 0 ? size_t(got) : 0);
}

bool HeaderReader::read(void* dest, int64_t size) {
  if (size < 0 || size > remaining()) {
    cut_ = true;
    return false;
  }
  auto out = static_cast<uint8_t*>(dest);
  while (size > 0) {
    int64_t inWindow = position_ - windowStart_;
    if (inWindow < 0 || inWindow >= int64_t(window_.size())) {
      fill(position_);
      inWindow = 0;
      if (window_.empty()) {
        cut_ = true;
        return false;
      }
    }
    int64_t n = std::min<int64_t>(size, int64_t(window_.size()) - inWindow);
    std::memcpy(out, window_.data() + inWindow, size_t(n));
    out += n;
    size -= n;
    position_ += n;
  }
  return true;
}

bool HeaderReader::u8(uint8_t& v) { return read(&v, 1); }

bool HeaderReader::i32(int32_t& v) {
  uint8_t b[4];
  if (!read(b, 4)) return false;
  v = le::i32(b);
  return true;
}

bool HeaderReader::u32(uint32_t& v) {
  uint8_t b[4];
  if (!read(b, 4)) return false;
  v = le::u32(b);
  return true;
}

bool HeaderReader::i64(int64_t& v) {
  uint8_t b[8];
  if (!read(b, 8)) return false;
  v = le::i64(b);
  return true;
}

bool HeaderReader::f64(double& v) {
  uint8_t b[8];
  if (!read(b, 8)) return false;
  v = le::f64(b);
  return true;
}

bool HeaderReader::bytes(std::string& out, int64_t count) {
  if (count < 0 || count > remaining()) {
    cut_ = true;
    return false;
  }
  std::string text(size_t(count), '\0');
  if (!read(text.data(), count)) return false;
  out = std::move(text);
  return true;
}

bool HeaderReader::shortText(std::string& text) {
  uint8_t length;
  if (!u8(length)) return false;
  return bytes(text, length);
}

bool HeaderReader::skip(int64_t count) {
  if (count < 0 || count > remaining()) {
    cut_ = true;
    position_ = fileSize_;
    return false;
  }
  position_ += count;
  return true;
}
