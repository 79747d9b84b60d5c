// The instrument's input lines as a live mode takes them at its start: which
// lines take part and with which name, sensor type, range and comment. The
// channel table is the program's one source of them; tests give their own.
#pragma once
#include <cstdint>
#include <string>

#include "acquisition/ranges.h"

class InputLines {
 public:
  virtual ~InputLines() = default;
  // Input line n = 1..8.
  virtual bool enabled(int n) const = 0;
  virtual const std::string& name(int n) const = 0;
  virtual int32_t type(int n) const = 0;
  virtual int range(int n) const = 0;
  virtual const std::string& comment(int n) const = 0;
  // range(n) as the level conversion by line asks for it.
  RangeOfLine rangeSource() const {
    return [this](int line) { return range(line); };
  }
};
