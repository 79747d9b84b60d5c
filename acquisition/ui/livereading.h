// The settings page's reading values as a live mode takes them when it
// starts: the buffer size and the reading delay (whole numbers, the delay
// 0..10,000 ms) and, from the instrument, the channel offset (ChOffset /
// OfstEdit, 0..kMaxChannelOffset; 1 while the box is not ticked).
#pragma once
#include <QString>
#include <functional>
#include <optional>
#include <variant>

struct LiveReading {
  int delayMs = 0;
  int channelOffset = 0;
};

// A whole number typed into a box (blanks around it allowed), or nothing.
std::optional<int> strictInteger(const QString& text);

// The values, or the message for the user about the first that is wrong.
std::variant<LiveReading, QString> readLiveReading(const QString& bufferText, const QString& delayText,
                                                   const std::optional<QString>& offsetText, bool replay);

// What a live page takes from the main window to start and run: the
// settings page's reading values and the channels page's voltmeter, which
// it holds while it runs (the instrument streams to the page alone).
struct LiveSettingsHooks {
  std::function<void()> SuspendVoltmeter, ResumeVoltmeter;
  std::function<QString()> BufferSizeText, DelayText;  // USBBufferSize, USBDelayEdit
  std::function<std::optional<QString>()> offsetText;  // OfstEdit while ChOffset is ticked

  // The values as they stand now (the defaults where nothing is connected).
  std::variant<LiveReading, QString> readLiveSettings(bool replay) const;
  // Suspends the voltmeter for a run; releasing resumes it once.
  void holdVoltmeter();
  void releaseVoltmeter();

 private:
  bool voltmeterHeld_ = false;
};
