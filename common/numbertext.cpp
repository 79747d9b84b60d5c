#include "common/numbertext.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

std::optional<double> parseNumberText(std::string_view text) {
  std::string s;
  for (char c : text)
    if (c != ' ' && c != '\t') s.push_back(c);
  // Only one separator counts; a second comma or point makes the text
  // unreadable, as it would be to a person.
  const size_t comma = s.find(',');
  if (comma != std::string::npos) s[comma] = '.';
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  if (s.empty()) return std::nullopt;
  double value = 0;
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, value);
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

double readNumberText(std::string_view text) { return parseNumberText(text).value_or(0.0); }

std::optional<int32_t> hundredthsOf(double value) {
  const double scaled = std::nearbyint(value * 100.0);  // default mode: ties to even
  if (!std::isfinite(scaled) || scaled > double(std::numeric_limits<int32_t>::max()) ||
      scaled < double(std::numeric_limits<int32_t>::min()))
    return std::nullopt;
  return int32_t(scaled);
}
