// The recorder page's rules as plain functions and small classes, so the
// main window only wires controls to them and tests check them without a
// window.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class OscModel;

// Time per screen typed as "100 ms", "1 sec", "0.5 sec": the number before
// the first blank, a real number when it has a decimal point, multiplied by
// 1000 when the text says "sec". Nothing when the text has no blank or the
// number does not read (the caller shows "Ошибка при задании развертки" and
// uses 1 ms).
std::optional<int32_t> ParseScreenLength(const std::string& text);

// The tick a time per screen calls for. When the screen holds more than 20
// or fewer than 5 ticks, the tick becomes a tenth of the screen: a whole
// number when that is above 1, else with two decimals. Nothing when the tick
// is right as it is.
std::optional<std::string> tickForScreen(int32_t screenMs, double tickMs);

// The view's TicksTime (tenths of a millisecond) for a tick typed in
// milliseconds: nothing when unreadable, 0 means the text must become "2".
std::optional<int32_t> ticksTimeOfTick(const std::string& text);

// The TicksTime a recording just opened gets at a time per screen: the
// tick box starts at 100 ms and tickForScreen moves it.
int32_t ticksTimeOnOpening(int32_t screenMs);

// A channel-set file by its name: the text after the first full stop of the
// whole path (up to 100 characters, upper-cased) is "OSC". A full stop in a
// folder name therefore makes it a recording.
bool IsChannelSetFile(const std::string& path);

// The main window's caption for a shown file.
std::string mainCaption(const std::string& path);
constexpr const char* kProductName = "Korvid";
constexpr const char* kProductAddress = "korvid.example.org";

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
