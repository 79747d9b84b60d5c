#include "app/recorderrules.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "app/numbertext.h"
#include "recording/formatfloat.h"
#include "view/oscmodel.h"

std::optional<int32_t> ParseScreenLength(const std::string& text) {
  const size_t blank = text.find(' ');
  if (blank == std::string::npos || blank == 0) return std::nullopt;
  const std::string number = text.substr(0, blank);
  long double value = 0;
  if (number.find('.') != std::string::npos || number.find(',') != std::string::npos) {
    const std::optional<double> parsed = parseNumberText(number);
    if (!parsed) return std::nullopt;
    value = *parsed;
  } else {
    char* end = nullptr;
    const long long whole = std::strtoll(number.c_str(), &end, 10);
    if (*end != '\0') return std::nullopt;
    value = whole;
  }
  if (text.find("sec") != std::string::npos) value *= 1000;
  value = std::nearbyint(value);
  if (value < 0 || value > 2147483647.0L) return std::nullopt;
  return int32_t(value);
}

std::optional<std::string> tickForScreen(int32_t screenMs, double tickMs) {
  const double ratio = tickMs != 0 ? screenMs / tickMs : INFINITY;
  if (ratio <= 20 && ratio >= 5) return std::nullopt;
  const double tenth = screenMs / 10.0;
  if (tenth > 1) return std::to_string(int64_t(std::nearbyint(tenth)));
  return formatFloat("0.00", tenth);
}

std::optional<int32_t> ticksTimeOfTick(const std::string& text) {
  const std::optional<double> value = parseNumberText(text);
  if (!value || std::fabs(*value) > 200000000.0) return std::nullopt;
  return int32_t(std::nearbyint(*value * 10));
}

int32_t ticksTimeOnOpening(int32_t screenMs) {
  constexpr double kOpeningTickMs = 100;
  const std::string tick = tickForScreen(screenMs, kOpeningTickMs).value_or("100");
  return std::max<int32_t>(1, ticksTimeOfTick(tick).value_or(1000));
}

bool IsChannelSetFile(const std::string& path) {
  const size_t dot = path.find('.');
  if (dot == std::string::npos) return false;
  std::string rest = path.substr(dot + 1, 100);
  std::transform(rest.begin(), rest.end(), rest.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return rest == "OSC";
}

std::string mainCaption(const std::string& path) {
  return std::string(kProductName) + " (" + kProductAddress + ") (" +
         std::filesystem::path(path).filename().string() + ")";
}

std::string frequencyPanelText(int32_t freq, int32_t freqDiv) {
  if (freqDiv < 2) return std::to_string(freq) + "  Гц";
  return formatFloat("0.0", double(freq) / freqDiv) + "  Гц";
}

std::string lengthPanelText(long double seconds) { return formatFloat("0.00 сек", double(seconds)); }

void ZoomHistory::push(std::string screenText, int64_t position) {
  if (entries_.size() >= kDepth) entries_.erase(entries_.begin());
  entries_.push_back({std::move(screenText), position});
}

std::optional<ZoomHistory::Entry> ZoomHistory::pop() {
  if (entries_.empty()) return std::nullopt;
  Entry last = entries_.back();
  entries_.pop_back();
  return last;
}

bool VoltmeterSuspension::resume(bool capturing) {
  if (capturing) return false;
  if (count_ > 0) --count_;
  return count_ == 0;
}
