/*
 * Implements the zoom rules: reading a typed whole number, and picking a time-axis step for a
 * span.
 */
#include "view/zoomrules.h"

#include <algorithm>
#include <charconv>

std::optional<int32_t> parseWholeNumber(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::nullopt;
  const size_t last = text.find_last_not_of(" \t");
  const char* begin = text.data() + first;
  const char* end = text.data() + last + 1;
  if (*begin == '+') ++begin;  // "+5" reads as 5, as "-5" reads as -5
  int32_t value = 0;
  const auto [at, error] = std::from_chars(begin, end, value);
  // Leftover characters, as in "5x" or "5 5", or a value outside int32_t make the read fail.
  if (error != std::errc() || at != end) return std::nullopt;
  return value;
}

int32_t zoomTickOfSpan(int32_t rlen) { return rlen / 11; }

std::optional<int32_t> zoomTickForSpan(int32_t span, int32_t tickMs) {
  if (tickMs > 0) {
    // For example, span 1000 with step 9 gives 111 steps, so 100 ms is returned.
    const double steps = double(span) / tickMs;
    if (steps >= 5 && steps <= 20) return std::nullopt;
  }
  // Spans under 10 ms, and zero or negative ones, get a 1 ms step.
  return std::max(span / 10, 1);
}
