#include "recording/formatfloat.h"

#include <cmath>
#include <cstdio>

namespace {

bool isPictureChar(char c) { return c == '0' || c == '#' || c == '.' || c == ','; }

}  // namespace

std::string formatFloat(std::string_view pattern, double value) {
  // Split into literal prefix, the number picture and literal suffix.
  size_t begin = 0;
  while (begin < pattern.size() && !isPictureChar(pattern[begin])) ++begin;
  size_t end = begin;
  while (end < pattern.size() && isPictureChar(pattern[end])) ++end;
  std::string_view prefix = pattern.substr(0, begin);
  std::string_view picture = pattern.substr(begin, end - begin);
  std::string_view suffix = pattern.substr(end);
  if (picture.empty()) return std::string(pattern);

  int minIntDigits = 0, minFracDigits = 0, maxFracDigits = 0;
  bool afterPoint = false;
  for (char c : picture) {
    if (c == '.') {
      afterPoint = true;
    } else if (c == '0') {
      afterPoint ? (++minFracDigits, ++maxFracDigits) : ++minIntDigits;
    } else if (c == '#') {
      if (afterPoint) ++maxFracDigits;
    }
  }
  if (!std::isfinite(value)) return std::string(prefix) + (std::isnan(value) ? "NAN" : value > 0 ? "INF" : "-INF") + std::string(suffix);

  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%.*f", maxFracDigits, std::fabs(value));
  std::string digits = buffer;
  std::string intPart = digits, fracPart;
  if (auto dot = digits.find('.'); dot != std::string::npos) {
    intPart = digits.substr(0, dot);
    fracPart = digits.substr(dot + 1);
  }
  while (int(fracPart.size()) > minFracDigits && fracPart.back() == '0') fracPart.pop_back();
  if (intPart == "0" && minIntDigits == 0 && !fracPart.empty()) intPart.clear();
  while (int(intPart.size()) < minIntDigits) intPart.insert(intPart.begin(), '0');

  bool allZero = intPart.find_first_not_of('0') == std::string::npos &&
                 fracPart.find_first_not_of('0') == std::string::npos;
  std::string out(prefix);
  if (value < 0 && !allZero) out += '-';
  out += intPart;
  if (!fracPart.empty()) out += '.' + fracPart;
  out += suffix;
  return out;
}
