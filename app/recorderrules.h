// The recorder page's rules as plain functions and small classes, so the
// main window only wires controls to them and tests check them without a
// window.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/product.h"
#include "view/timebasetext.h"

class OscModel;

// A channel-set file by its name: the text after the first full stop of the
// whole path (up to 100 characters, upper-cased) is "OSC". A full stop in a
// folder name therefore makes it a recording.
bool IsChannelSetFile(const std::string& path);

// The main window's caption for a shown file.
std::string mainCaption(const std::string& path);

// Status bar texts.
std::string frequencyPanelText(int32_t freq, int32_t freqDiv);
std::string lengthPanelText(long double seconds);

// Up to five earlier recorder views: the time-per-screen text and the
// position at that time.
class ZoomHistory {
 public:
  struct Entry {
    std::string screenText;
    int64_t position;
  };
  static constexpr size_t kDepth = 5;
  void push(std::string screenText, int64_t position);
  std::optional<Entry> pop();
  void clear() { entries_.clear(); }
  size_t count() const { return entries_.size(); }
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

// The live voltmeter's suspension count: it runs only while the count is 0.
class VoltmeterSuspension {
 public:
  // Returns true when the meter has to stop (always).
  void suspend() { ++count_; }
  // Returns true when the meter may run again. Nothing changes while the
  // instrument side is capturing a recording.
  bool resume(bool capturing);
  int count() const { return count_; }

 private:
  int count_ = 0;
};
