// Errors of the recording core. The message is meant for the user (Russian,
// UTF-8) and names what is wrong with the file, not where in our code.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

class RecordingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A fault of the recording being read while it is saved or exported (a damaged
// block, nothing to save), as opposed to one of the file being written: the
// caller can then name the right file.
class SourceRecordingError : public RecordingError {
 public:
  using RecordingError::RecordingError;
};

// The reason given for a compressed block that does not decompress.
inline std::string damagedBlockText(int64_t block) {
  return "сжатый блок " + std::to_string(block) + " повреждён и не распаковывается";
}
