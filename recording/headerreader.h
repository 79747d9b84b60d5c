// Sequential little-endian reads from the start of an open file, for parsing
// recording headers. A read that would pass the end of the file reads nothing,
// leaves the field unchanged and marks the reader as cut.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class HeaderReader {
 public:
  HeaderReader(int fd, int64_t fileSize) : fd_(fd), fileSize_(fileSize) {}

  bool u8(uint8_t& v);
  bool i32(int32_t& v);
  bool u32(uint32_t& v);
  bool i64(int64_t& v);
  bool f64(double& v);
  bool shortText(std::string& text);      // one length byte + that many bytes
  bool bytes(std::string& out, int64_t count);
  bool skip(int64_t count);

  int64_t position() const { return position_; }
  int64_t remaining() const { return fileSize_ - position_; }
  bool atEnd() const { return position_ >= fileSize_; }
  bool cut() const { return cut_; }

 private:
  bool read(void* dest, int64_t size);
  void fill(int64_t position);

  int fd_;
  int64_t fileSize_;
  int64_t position_ = 0;
  bool cut_ = false;
  // A small window of the file: header fields are a few bytes each.
  std::vector<uint8_t> window_;
  int64_t windowStart_ = 0;
};
