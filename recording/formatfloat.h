// Number formatting with the picture patterns the program's texts use:
// "0.00", "0.000 ms", "0. rpm", "#0.0" ... A '0' is a digit that is always
// shown, '#' one shown only when significant, '.' the decimal point (always
// "."), everything else is copied. A pattern whose point has no digit after
// it prints no point ("0." gives "12").
#pragma once
#include <string>
#include <string_view>

std::string formatFloat(std::string_view pattern, double value);
