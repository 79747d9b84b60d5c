// Writing a file so that a failure never leaves a half-written file over a
// good one: everything goes to a temporary file beside the target, which
// replaces the target only when the whole write succeeded. This also makes it
// safe to save onto the very recording that is open for reading.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

class SafeFileWriter {
 public:
  explicit SafeFileWriter(std::string targetPath);  // throws RecordingError
  ~SafeFileWriter();                                 // abandons an uncommitted write
  SafeFileWriter(const SafeFileWriter&) = delete;
  SafeFileWriter& operator=(const SafeFileWriter&) = delete;

  void write(const void* data, size_t size);  // throws RecordingError
  void writeAt(int64_t position, const void* data, size_t size);
  int64_t position() const { return position_; }
  // Flushes, closes and renames over the target. Throws RecordingError.
  void commit();

 private:
  std::string targetPath_;
  std::string tempPath_;
  std::FILE* file_ = nullptr;
  int64_t position_ = 0;
  void fail(const char* what);
};
