// Numbers typed by the user. Blanks are dropped; the first comma, or when
// there is none the first full stop, is the decimal separator, so "1 234,5"
// and "1234.5" both read as 1234.5 whatever the desktop's locale says.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

// The number, or nothing when the text is empty or not a finite number.
std::optional<double> parseNumberText(std::string_view text);
// The lenient form the editors use: an unreadable text reads as 0.
double readNumberText(std::string_view text);
// value x 100 rounded to the nearest integer (ties to even), or nothing when
// it does not fit a signed 32-bit field.
std::optional<int32_t> hundredthsOf(double value);
