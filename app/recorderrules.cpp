#include "app/recorderrules.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "common/numbertext.h"
#include "recording/formatfloat.h"
#include "view/oscmodel.h"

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
