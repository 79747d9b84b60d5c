// Errors of the recording core. The message is meant for the user (Russian,
// UTF-8) and names what is wrong with the file, not where in our code.
#pragma once
#include <stdexcept>
#include <string>

class RecordingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
