/*
 * Turns the settings page's texts into a LiveReading, or into a message for the user. The values
 * are checked in a fixed order, so the message names the first bad one. It also holds the channels
 * page's voltmeter for a run, so that it is resumed at most once.
 */
#include "acquisition/ui/livereading.h"

#include "acquisition/oscilloscope.h"

namespace {

constexpr int kMaxDelayMs = 10000;

QString notAnInteger(const QString& text) { return QString("«%1» — не целое число").arg(text); }

}  // namespace

std::optional<int> strictInteger(const QString& text) {
  bool ok = false;
  // Trimming allows blanks around the number; toInt fails on empty text, letters or a value
  // outside int, and each of these gives nothing.
  const int value = text.trimmed().toInt(&ok);
  if (!ok) return std::nullopt;
  return value;
}

std::variant<LiveReading, QString> readLiveReading(const QString& bufferText, const QString& delayText,
                                                   const std::optional<QString>& offsetText, bool replay) {
  // Only whether the buffer size is a whole number is checked here; its value goes nowhere.
  if (!strictInteger(bufferText)) return notAnInteger(bufferText);
  const std::optional<int> delay = strictInteger(delayText);
  if (!delay) return notAnInteger(delayText);
  if (*delay < 0 || *delay > kMaxDelayMs) return QString("Задержка чтения — от 0 до %1 мс").arg(kMaxDelayMs);
  LiveReading reading;
  reading.delayMs = *delay;
  // A replay takes no channel offset, so channelOffset stays 0.
  if (replay) return reading;
  // An unticked box (no text at all) counts as offset 1, which passes the range check.
  const std::optional<int> offset = offsetText ? strictInteger(*offsetText) : std::optional<int>(1);
  if (!offset || *offset < 0 || *offset > kMaxChannelOffset)
    return QString("Смещение канала — целое число от 0 до %1").arg(kMaxChannelOffset);
  reading.channelOffset = ChannelOffset(false, offsetText.has_value(), *offset);
  return reading;
}

std::variant<LiveReading, QString> LiveSettingsHooks::readLiveSettings(bool replay) const {
  // Missing hooks fall back to 32768 and 0, so a page without a main window still gets valid
  // values.
  return readLiveReading(BufferSizeText ? BufferSizeText() : QString("32768"), DelayText ? DelayText() : QString("0"),
                         offsetText ? offsetText() : std::nullopt, replay);
}

void LiveSettingsHooks::holdVoltmeter() {
  if (SuspendVoltmeter) SuspendVoltmeter();
  voltmeterHeld_ = true;
}

void LiveSettingsHooks::releaseVoltmeter() {
  // Without a matching hold, or on a second release, nothing is resumed.
  if (!voltmeterHeld_) return;
  voltmeterHeld_ = false;
  if (ResumeVoltmeter) ResumeVoltmeter();
}
