#include <gtest/gtest.h>

#include "recording/cp1251.h"
#include "recording/formatfloat.h"

TEST(FormatFloat, Patterns) {
  struct Case {
    const char* pattern;
    double value;
    const char* expected;
  } cases[] = {
      {"0.00", 3.2, "3.20"},       {"0.00", 0, "0.00"},          {"0.00", -0.001, "0.00"},
      {"0.00", -1.255, "-1.25"},   {"0.000 ms", 12.3456, "12.346 ms"},
      {"0.00000 s", 0.1234567, "0.12346 s"},                      {"0. rpm", 812.6, "813 rpm"},
      {"0.00 Гц", 50, "50.00 Гц"}, {"0.0", 9.96, "10.0"},         {"#.##", 0.5, ".5"},
      {"0.##", 2, "2"},            {"0.00 %", 33.333, "33.33 %"}, {"%d ms", 5, "%d ms"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatFloat(c.pattern, c.value), c.expected) << c.pattern;
}

TEST(Cp1251, RoundTripsCyrillicAndReplacesTheUnmappable) {
  const std::string utf8 = "Зажигание, В/дел. №1";
  const std::string bytes = cp1251::fromUtf8(utf8);
  EXPECT_EQ(bytes.size(), 20u);  // one byte per character
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xC7);  // З
  EXPECT_EQ(cp1251::toUtf8(bytes), utf8);
  EXPECT_EQ(cp1251::fromUtf8("漢"), "?");
  EXPECT_EQ(cp1251::toUtf8("\x98"), "\xEF\xBF\xBD");
}
