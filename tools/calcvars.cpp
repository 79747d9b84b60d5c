/*
 * Turns a calculator variable name into a live measurement of one oscilloscope channel:
 * liveVariable checks the "ch" prefix, reads the channel digits, matches the rest through wordOf
 * and reads a channel within kFirstCalcChannel..kLastCalcChannel through measurement.
 */
#include "tools/calcvars.h"

#include <cctype>

#include "view/oscmodel.h"

namespace {

// Case-insensitive equality of the whole texts: both must end at the same index, so "Freq" does
// not match "FreqX".
bool sameText(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return i == a.size() && !b[i];
}

enum class Word { None, Duration, DurationU, DurationD, Freq, Duty };

Word wordOf(const std::string& word) {
  if (sameText(word, "Duration")) return Word::Duration;
  if (sameText(word, "DurationU")) return Word::DurationU;
  if (sameText(word, "DurationD")) return Word::DurationD;
  if (sameText(word, "Freq")) return Word::Freq;
  if (sameText(word, "Duty")) return Word::Duty;
  return Word::None;
}

// Durations are kept in 10 us; a hundredth of that is milliseconds.
long double measurement(const TChannelRecord& ch, Word word) {
  switch (word) {
    case Word::Duration: return ch.Period / 100;
    case Word::DurationU: return ch.DurationU / 100;
    case Word::DurationD: return ch.DurationD / 100;
    case Word::Freq: return ch.Frequency;
    case Word::Duty: return ch.Duty;
    case Word::None: break;
  }
  return 0;
}

}  // namespace

LiveVariableAnswer liveVariable(const OscModel& scope, const std::string& name, long double& value) {
  if (name.size() < 3 || !sameText(name.substr(0, 2), "ch")) return LiveVariableAnswer::NotAVariable;
  size_t at = 2;
  int number = 0;
  // Reading stops once the number reaches 1000, so it cannot overflow: "ch12345Freq" reads 1234
  // and leaves "5Freq", which is no word.
  while (at < name.size() && std::isdigit(static_cast<unsigned char>(name[at])) && number < 1000)
    number = number * 10 + (name[at++] - '0');
  const Word word = wordOf(name.substr(at));
  if (at == 2 || word == Word::None) return LiveVariableAnswer::NotAVariable;
  // A well-formed name outside 1..10, such as "ch0Freq", answers ChannelMissing rather than
  // NotAVariable.
  const TChannelRecord* ch =
      number >= kFirstCalcChannel && number <= kLastCalcChannel ? scope.channelById(number) : nullptr;
  if (!ch) return LiveVariableAnswer::ChannelMissing;
  value = measurement(*ch, word);
  return LiveVariableAnswer::Found;
}
